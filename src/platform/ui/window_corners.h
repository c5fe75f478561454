#pragma once
// The window-corner preference of a window, told to the window manager as the 32-bit window
// property _KRU_WINDOW_CORNER_PREFERENCE (0 system default, 1 square, 2 round, 3 small
// radius). Nobody else rounds a window without the window manager's frame, so such a window
// that asks for round corners is given a rounded shape of its own.

#include <functional>

#include "platform/ui/native_handle.h"

namespace kru {

// Publishes `preference` on the window and shapes it to match.
void ApplyWindowCorners(TNativeWindow window, int preference);

// Shapes the window for `preference`: rounded when the preference is round, the window has
// no frame and is neither maximized nor full screen; otherwise rectangular.
void ShapeWindowCorners(TNativeWindow window, int preference);

// Calls `changed` whenever the window is moved, resized or changes state (the moments its
// shape may have to follow), for as long as the window lives.
void OnWindowShapeChange(TNativeWindow window, std::function<void()> changed);

}  // namespace kru
