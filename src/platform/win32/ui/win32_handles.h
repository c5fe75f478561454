#pragma once
// Native handles on Windows: a TNativeWindow is a top-level HWND, a TNativeWidget a child
// HWND (or the client HWND of a form), so the engine's controller takes it as its parent.

#include <windows.h>

#include "platform/ui/native_handle.h"

namespace kru {

inline HWND HwndOf(TNativeWindow window) {
  return reinterpret_cast<HWND>(window);
}
inline HWND HwndOf(TNativeWidget widget) {
  return reinterpret_cast<HWND>(widget);
}
inline TNativeWindow NativeWindowOf(HWND window) {
  return reinterpret_cast<TNativeWindow>(window);
}
inline TNativeWidget NativeWidgetOf(HWND widget) {
  return reinterpret_cast<TNativeWidget>(widget);
}

}  // namespace kru
