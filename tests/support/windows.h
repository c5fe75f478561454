#pragma once
// Windows of a test display as the window manager sees them: found with xdotool, read
// with xprop/xwininfo, given keys and text.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace kru::test {

// Visible windows whose title matches the regular expression exactly (^...$ implied),
// optionally only those of one process.
std::vector<std::string> FindWindows(const std::string& title, pid_t pid = 0);
// Polls until such a window exists; empty when none appeared within `seconds`.
std::string WaitWindow(const std::string& title, pid_t pid = 0, double seconds = 20);
// Polls until no such window is visible.
bool WaitNoWindow(const std::string& title, pid_t pid = 0, double seconds = 20);
// The window's title as the window manager shows it; empty when the window is gone.
std::string WindowName(const std::string& window);
std::string Prop(const std::string& window, const std::string& property);
pid_t WindowPid(const std::string& window);

struct TGeometry {
  int X = 0, Y = 0, Width = 0, Height = 0;
};
// Position and size of the window itself, as X reports them (frame excluded).
TGeometry Geometry(const std::string& window);
// Size of the frame the window manager drew around it (left, right, top, bottom).
std::vector<int> FrameExtents(const std::string& window);

// True when the X keyboard focus is on `window` (the window manager may name a window active a
// moment before the focus moves there).
bool HasKeyboardFocus(const std::string& window);
// Gives the window the focus, then sends keys or text to it.
void Focus(const std::string& window);
void Keys(const std::string& window, const std::vector<std::string>& keys);
void Type(const std::string& window, const std::string& text);

}  // namespace kru::test
