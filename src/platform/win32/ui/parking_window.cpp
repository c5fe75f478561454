/*
 * Makes one hidden popup tool window, of a class registered with the default window procedure, on
 * the first call, and returns that same handle on every later call in the process.
 */
#include "platform/win32/ui/parking_window.h"

namespace kru {

HWND ParkingWindow() {
  static HWND window = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KestruneParking";
    ::RegisterClassExW(&windowClass);
    return ::CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0,
                             nullptr, nullptr, windowClass.hInstance, nullptr);
  }();
  return window;
}

}  // namespace kru
