// TMessageBox on Win32: the system's message box, modal to its owner. Its window is caught
// as it is made (a CBT hook of the thread), so that the destruction of the object can close
// it. Boxes opened while another waits return in the reverse order of their opening, since
// each runs the loop of the one before it.
#include "platform/ui/message_box.h"

#include <windows.h>

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/win32/system/wide_text.h"
#include "platform/win32/ui/win32_handles.h"

namespace kru {

struct TMessageBox::TRun {
  HWND Dialog = nullptr;
  bool Abandoned = false;
};

namespace {

// The run whose box is being made, and the hook that catches its window.
thread_local TMessageBox::TRun* Opening = nullptr;
thread_local HHOOK OpeningHook = nullptr;

LRESULT CALLBACK CatchDialog(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && Opening != nullptr && Opening->Dialog == nullptr)
    Opening->Dialog = reinterpret_cast<HWND>(wParam);
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

UINT IconOf(TMessageBoxKind kind) {
  switch (kind) {
    case TMessageBoxKind::Warning:
      return MB_ICONWARNING;
    case TMessageBoxKind::Error:
      return MB_ICONERROR;
    case TMessageBoxKind::Question:
      return MB_ICONQUESTION;
    case TMessageBoxKind::Info:
      break;
  }
  return MB_ICONINFORMATION;
}

}  // namespace

TMessageBox::TMessageBox(TNativeWindow owner) : FOwner(owner) {}

TMessageBox::~TMessageBox() {
  for (const auto& run : FOpen) {
    run->Abandoned = true;
    if (run->Dialog && ::IsWindow(run->Dialog)) ::EndDialog(run->Dialog, IDCANCEL);
  }
}

bool TMessageBox::Run(const TMessageBoxOptions& options, bool& abandoned) {
  abandoned = false;
  // Only the owner's life is tied to this object; the run lives as long as the box does.
  auto run = std::make_shared<TRun>();
  HWND owner = FOwner != nullptr && ::IsWindowVisible(HwndOf(FOwner)) ? HwndOf(FOwner) : nullptr;
  const std::string title = !options.Title.empty() ? options.Title : Application.Title();
  FOpen.push_back(run);
  TRun* outer = Opening;
  Opening = run.get();
  if (OpeningHook == nullptr)
    OpeningHook = ::SetWindowsHookExW(WH_CBT, CatchDialog, nullptr, ::GetCurrentThreadId());
  const int answer =
      ::MessageBoxW(owner, win32::Widen(options.Text).c_str(), win32::Widen(title).c_str(),
                    (options.Ask ? MB_OKCANCEL : MB_OK) | IconOf(options.Kind) |
                        (owner ? MB_APPLMODAL : MB_TASKMODAL) | MB_SETFOREGROUND);
  Opening = outer;
  if (Opening == nullptr && OpeningHook != nullptr) {
    ::UnhookWindowsHookEx(OpeningHook);
    OpeningHook = nullptr;
  }
  abandoned = run->Abandoned;
  if (abandoned) return false;
  FOpen.erase(std::find(FOpen.begin(), FOpen.end(), run));
  return answer == IDOK;
}

}  // namespace kru
