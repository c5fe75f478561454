#pragma once
// The application's icon, from image files held in memory (PNG, ICO or any format the
// system's image loader reads), as the icon of a window and of every window made after it.

#include <cstdint>
#include <vector>

#include "platform/ui/native_handle.h"

namespace kru {

// Every image the loader reads goes to the window manager, which picks the size it needs.
// False, and nothing changed, when none of them can be read.
bool SetApplicationIcon(TNativeWindow window, const std::vector<std::vector<std::uint8_t>>& images);

}  // namespace kru
