// The application's identity on Windows is its AppUserModelID: the taskbar groups the
// windows of the process under it and matches them to the shortcut that carries it.
#include "platform/ui/window_identity.h"

#include <windows.h>
// After windows.h, which they need.
#include <shobjidl.h>

#include "platform/win32/system/wide_text.h"
#include "platform/win32/ui/win32_handles.h"

namespace kru {

void SetApplicationIdentity(const std::string& id) {
  if (id.empty()) return;
  ::SetCurrentProcessExplicitAppUserModelID(win32::Widen(id).c_str());
}

// There is no start-up notification id on Windows. The system lets the window come forward
// only when the process that asked for it (the later start, which may) allowed it.
void PresentForLaterStart(TNativeWindow window, const std::string& /*startupId*/) {
  if (window == nullptr) return;
  HWND hwnd = HwndOf(window);
  if (::IsIconic(hwnd)) {
    ::ShowWindow(hwnd, SW_RESTORE);
  } else if (!::IsWindowVisible(hwnd)) {
    ::ShowWindow(hwnd, SW_SHOW);
  }
  ::SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetForegroundWindow(hwnd);
}

}  // namespace kru
