#pragma once
// The application's icon from an image file held in memory (PNG, ICO or any format the
// system's image loader reads) as the icon of a window and of every window made after it.

#include <gtk/gtk.h>

#include <cstdint>
#include <span>

namespace kru {

// Of an ICO file the loader takes its largest image; the window manager scales as it needs.
// False, and nothing changed, when the bytes hold no image the loader reads.
bool SetApplicationIcon(GtkWindow* window, std::span<const std::uint8_t> image);

}  // namespace kru
