#pragma once
// Waiting for what the window system does in its own time: the loop runs until a condition
// holds, or gives up after a while (which then fails the test that waited).

#include <windows.h>

#include <functional>

#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace kru::test {

inline bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    Application.ProcessMessages();
    if (done()) return true;
    ::Sleep(10);
  }
  return false;
}

// Shows the form and waits until the window manager has mapped it and given it the focus:
// Wine passes on a change of size or state asked for while the window is still being mapped,
// and the window manager then loses it.
inline bool ShowAndSettle(TCustomForm& form) {
  form.Show();
  const HWND window = reinterpret_cast<HWND>(form.Handle());
  return WaitUntil([&] { return form.Visible() && ::GetForegroundWindow() == window; });
}

// The window rectangle as the system holds it.
inline RECT WindowRectOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

// Restores a form just minimized. Wine minimizes a window again when the window manager
// reports the iconic state of a minimize it asked for before (a restore that came first is
// undone), so the restore is asked for again until the form stays restored for a while.
inline bool RestoreFromMinimized(TCustomForm& form) {
  int restored = 0;
  return WaitUntil([&] {
    if (form.WindowState() == TWindowState::wsNormal) return ++restored >= 30;
    restored = 0;
    if (form.WindowState() == TWindowState::wsMinimized)
      form.SetWindowState(TWindowState::wsNormal);
    return false;
  });
}

}  // namespace kru::test
