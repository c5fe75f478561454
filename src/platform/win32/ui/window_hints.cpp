/*
 * Changes how a top-level window behaves in the shell: whether its frame can be resized, whether
 * it has a taskbar button, and which pointer shows over its client area. A style change shows only
 * after FrameChanged makes the system recompute the frame. The busy pointer comes from a subclass
 * that answers WM_SETCURSOR until the window is destroyed.
 */
#include "platform/ui/window_hints.h"

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include "platform/win32/ui/parking_window.h"
#include "platform/win32/ui/win32_handles.h"

namespace kru {

namespace {

constexpr UINT_PTR kBusyPointerSubclass = 0x4B42;

LRESULT CALLBACK BusyPointerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR) {
  // Only over the client area, so the borders keep their resize pointers.
  if (message == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
    return TRUE;
  }
  if (message == WM_NCDESTROY) ::RemoveWindowSubclass(window, BusyPointerProc, id);
  return ::DefSubclassProc(window, message, wParam, lParam);
}

void FrameChanged(HWND window) {
  ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void SetWindowResizable(TNativeWindow window, bool resizable) {
  HWND hwnd = HwndOf(window);
  LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
  // A window with neither caption nor thick frame is left as it is when it is to be fixed-size.
  if (!(style & WS_CAPTION) && !(style & WS_THICKFRAME) && !resizable) return;
  style = resizable ? (style | WS_THICKFRAME | WS_MAXIMIZEBOX)
                    : (style & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
  ::SetWindowLongW(hwnd, GWL_STYLE, style);
  FrameChanged(hwnd);
}

// An owned window has no taskbar button; the button goes once the window is shown anew.
void HideFromTaskbar(TNativeWindow window) {
  HWND hwnd = HwndOf(window);
  // Only an unowned window is given the parking window as owner; an existing owner is kept.
  if (::GetWindowLongPtrW(hwnd, GWLP_HWNDPARENT) == 0)
    ::SetWindowLongPtrW(hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ParkingWindow()));
  ::SetWindowLongW(hwnd, GWL_EXSTYLE, ::GetWindowLongW(hwnd, GWL_EXSTYLE) & ~WS_EX_APPWINDOW);
  if (::IsWindowVisible(hwnd)) {
    ::ShowWindow(hwnd, SW_HIDE);
    ::ShowWindow(hwnd, SW_SHOWNA);
  }
}

void ShowBusyPointer(TNativeWindow window) {
  HWND hwnd = HwndOf(window);
  ::SetWindowSubclass(hwnd, BusyPointerProc, kBusyPointerSubclass, 0);
  POINT pointer;
  // The subclass acts on the next pointer move, so the pointer is set at once when it already lies
  // over this window.
  if (::GetCursorPos(&pointer) && ::GetAncestor(::WindowFromPoint(pointer), GA_ROOT) == hwnd)
    ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
}

}  // namespace kru
