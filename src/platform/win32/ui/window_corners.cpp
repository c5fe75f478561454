// Window corners on Windows: DWM rounds the corners of any window that asks for it (Windows
// 11); where DWM does not know the preference (Windows 10, Wine) a window without a frame
// that asks for round corners is given a rounded region instead.
#include "platform/ui/window_corners.h"

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <dwmapi.h>

#include <utility>

#include "platform/win32/ui/win32_handles.h"

namespace kru {

namespace {

// DWMWA_WINDOW_CORNER_PREFERENCE, which older SDK headers lack.
constexpr DWORD kCornerPreferenceAttribute = 33;
// Set on a window whose corner preference DWM took.
constexpr wchar_t kDwmCornersProperty[] = L"KestruneDwmCorners";

LRESULT CALLBACK ShapeChangeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR data) {
  auto* changed = reinterpret_cast<std::function<void()>*>(data);
  if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(window, ShapeChangeProc, id);
    ::RemovePropW(window, kDwmCornersProperty);
    delete changed;
    return ::DefSubclassProc(window, message, wParam, lParam);
  }
  const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_WINDOWPOSCHANGED) {
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    // Not on a frame change alone: setting a region changes the frame.
    if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) (*changed)();
  }
  return result;
}

}  // namespace

void ApplyWindowCorners(TNativeWindow window, int preference) {
  HWND hwnd = HwndOf(window);
  if (!::IsWindow(hwnd)) return;
  const DWORD value = static_cast<DWORD>(preference);
  const bool taken =
      SUCCEEDED(::DwmSetWindowAttribute(hwnd, kCornerPreferenceAttribute, &value, sizeof(value)));
  if (taken) {
    ::SetPropW(hwnd, kDwmCornersProperty, reinterpret_cast<HANDLE>(1));
  } else {
    ::RemovePropW(hwnd, kDwmCornersProperty);
  }
  ShapeWindowCorners(window, preference);
}

void ShapeWindowCorners(TNativeWindow window, int preference) {
  HWND hwnd = HwndOf(window);
  if (!::IsWindow(hwnd)) return;
  const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
  const bool round =
      (preference == 2 || preference == 3) && ::GetPropW(hwnd, kDwmCornersProperty) == nullptr &&
      !(style & (WS_CAPTION | WS_THICKFRAME)) && !::IsZoomed(hwnd) && !::IsIconic(hwnd);
  if (!round) {
    ::SetWindowRgn(hwnd, nullptr, TRUE);
    return;
  }
  RECT rect;
  ::GetWindowRect(hwnd, &rect);
  const int diameter = preference == 3 ? 8 : 16;
  // The region belongs to the system once set.
  ::SetWindowRgn(hwnd,
                 ::CreateRoundRectRgn(0, 0, rect.right - rect.left + 1, rect.bottom - rect.top + 1,
                                      diameter, diameter),
                 TRUE);
}

void OnWindowShapeChange(TNativeWindow window, std::function<void()> changed) {
  auto* call = new std::function<void()>(std::move(changed));
  if (!::SetWindowSubclass(HwndOf(window), ShapeChangeProc, reinterpret_cast<UINT_PTR>(call),
                           reinterpret_cast<DWORD_PTR>(call)))
    delete call;
}

}  // namespace kru
