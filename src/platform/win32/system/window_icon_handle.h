#pragma once
// Icons as handles: the one a window shows, and icons turned into pixels and back.

#include <windows.h>

#include "platform/system/window_icon.h"

namespace kru::win32 {

// The window's icon (set on it, else its class's), else the program's first icon resource;
// null when there is none. Shared with the window: not to be destroyed.
HICON WindowIconHandle(HWND window);
// The icon's colour image as 8-bit RGBA rows; false for a monochrome icon.
bool IconPixels(HICON icon, TIconImage& image);
// An icon of 8-bit RGB or RGBA pixels; null when they are none. The caller destroys it.
HICON IconFromPixels(const TIconImage& image);

}  // namespace kru::win32
