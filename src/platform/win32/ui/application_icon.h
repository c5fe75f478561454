#pragma once
// The icons SetApplicationIcon chose for the windows made after it (window_icon.h).

#include <windows.h>

namespace kru {

// Gives `window` the application's icons, when there are any.
void ApplyApplicationIcon(HWND window);

}  // namespace kru
