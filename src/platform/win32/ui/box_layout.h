#pragma once
// The containers of the Win32 interface layer: a box is a child window whose children marked
// as filling take its whole client area, less a bar kept at its bottom edge; children placed
// at a point keep their place. A form's client area is a box too. Boxes paint the background
// of the form they are in.

#include <windows.h>

namespace kru {

// Sent to every descendant of a form when the form is minimized (wParam TRUE) or restored.
constexpr UINT kFormMinimizedMessage = WM_APP + 0x40;

// A visible box inside `parent`.
HWND MakeBox(HWND parent);

void MarkFilling(HWND child);
// `child` keeps `height` pixels at the bottom of its container while it is visible.
void MarkBottomBar(HWND child, int height);
// Places the container's filling children and its bottom bar.
void LayOutBox(HWND container);

// The background brush of the form `window` is in (the system's dialog colour by default).
HBRUSH BackgroundBrushOf(HWND window);
// Gives the form `form` the background `brush` (kept by the caller; nullptr: the default).
void SetFormBackground(HWND form, HBRUSH brush);

// The child that gets the focus when the form around it is activated: the one that had it
// when the form was last deactivated.
void RememberFocus(HWND child);
HWND RememberedFocus(HWND form);

}  // namespace kru
