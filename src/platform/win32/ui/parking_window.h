#pragma once
// A hidden top-level window of the interface thread: the parent of child windows made before
// they are placed anywhere (or after they are taken out), and the owner of windows kept out
// of the taskbar (an owned window has no taskbar button).

#include <windows.h>

namespace kru {

HWND ParkingWindow();

}  // namespace kru
