#pragma once
// The application's icon, from image files held in memory (PNG, ICO or any format the
// system's image loader reads), as the icon of a window and of every window made after it.

#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

namespace kru {

// Every image the loader reads goes to the window manager, which picks the size it needs.
// False, and nothing changed, when none of them can be read.
bool SetApplicationIcon(GtkWindow* window, const std::vector<std::vector<std::uint8_t>>& images);

}  // namespace kru
