// The application on Win32: the main loop is the interface thread's message queue
// (platform/system/main_loop.h), so work handed over from other threads and timers run while
// Run() waits, and in modal loops too.
#include "platform/ui/application.h"

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include "platform/system/main_loop.h"
#include "platform/ui/form.h"
#include "platform/win32/system/main_loop_thread.h"

namespace kru {

TApplication Application;

bool TApplication::Initialize() {
  if (initialized_) return true;
  ClaimInterfaceThread();
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_WIN95_CLASSES;
  ::InitCommonControlsEx(&controls);
  initialized_ = true;
  return true;
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
}

void TApplication::Run() {
  if (!Initialize()) return;
  if (MainForm && !terminated_) MainForm->Show();
  running_ = true;
  while (!terminated_) RunMainLoopOnce();
  running_ = false;
}

void TApplication::Terminate() {
  terminated_ = true;
  // Wakes a loop waiting for a message; one that runs already looks again when it returns.
  RunOnMainLoop([] {});
}

void TApplication::ProcessMessages() {
  MSG message;
  do {
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        Terminate();
        return;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  } while (RunWaitingIdleWork() && ::GetQueueStatus(QS_ALLINPUT) != 0);
}

}  // namespace kru
