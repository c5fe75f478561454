#pragma once
// The top-level windows of the X11 display, as the window manager lists them.

#include <string>
#include <vector>

namespace kru {

// The titles of the window manager's client windows (_NET_CLIENT_LIST_STACKING, top first;
// _NET_CLIENT_LIST when the manager keeps no stacking list), from _NET_WM_NAME, else WM_NAME;
// every title, empty ones included. Empty without an X11 display.
std::vector<std::string> ClientWindowTitles();

}  // namespace kru
