// The message dialog as the system's message box: a box with as many buttons as the set
// has (up to three, its most), whose captions are replaced by the set's own in the fixed
// order while the box is being made (a CBT hook of this thread), and whose answer is turned
// back into the modal result of the button at that place. The close button stays only where
// the set has Cancel, so that closing the box gives Cancel.
#include "platform/ui/message_dialog.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/message_dialog_buttons.h"
#include "platform/win32/system/wide_text.h"

namespace kru {

namespace {

UINT IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return MB_ICONWARNING;
    case TMsgDlgType::mtError:
      return MB_ICONERROR;
    case TMsgDlgType::mtInformation:
      return MB_ICONINFORMATION;
    case TMsgDlgType::mtConfirmation:
      return MB_ICONQUESTION;
    case TMsgDlgType::mtCustom:
      break;
  }
  return 0;
}

struct TShownButton {
  int SystemId;  // the message box's own button at this place
  std::wstring Caption;
  int Result;
};

// The box being made on this thread, for the hook.
thread_local std::vector<TShownButton>* Making = nullptr;
thread_local HHOOK Hook = nullptr;

LRESULT CALLBACK WhileMade(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && Making != nullptr) {
    const HWND box = reinterpret_cast<HWND>(wParam);
    for (const TShownButton& button : *Making)
      ::SetDlgItemTextW(box, button.SystemId, button.Caption.c_str());
    Making = nullptr;
  }
  return ::CallNextHookEx(Hook, code, wParam, lParam);
}

// A caption of ours is shown as written: "&" marks no mnemonic.
std::wstring AsWritten(const std::string& caption) {
  std::wstring text;
  for (wchar_t c : win32::Widen(caption)) {
    text += c;
    if (c == L'&') text += L'&';
  }
  return text;
}

}  // namespace

int ShowCustomMessageDialog(const std::string& msg, TMsgDlgType dlgType,
                            const TMsgDlgButtons& buttons, const std::vector<std::string>& captions,
                            const std::string& caption) {
  std::vector<TShownButton> shown;
  bool hasCancel = false;
  for (const TMsgDlgButtonInfo& info : kMsgDlgButtons) {
    if (std::find(buttons.begin(), buttons.end(), info.Button) == buttons.end()) continue;
    const std::size_t place = shown.size();
    if (place == 3) break;  // the most a message box has
    shown.push_back(
        {0, place < captions.size() ? AsWritten(captions[place]) : win32::Widen(info.Caption),
         info.Result});
    hasCancel = hasCancel || info.Button == TMsgDlgBtn::mbCancel;
  }
  if (shown.empty()) shown.push_back({0, L"OK", mrOk});
  // Boxes whose buttons stand at the same places, with Cancel last where the set has it.
  UINT type = MB_OK;
  std::vector<int> ids{IDOK};
  if (shown.size() == 2) {
    type = hasCancel ? MB_OKCANCEL : MB_YESNO;
    ids = hasCancel ? std::vector<int>{IDOK, IDCANCEL} : std::vector<int>{IDYES, IDNO};
  } else if (shown.size() == 3) {
    type = hasCancel ? MB_YESNOCANCEL : MB_ABORTRETRYIGNORE;
    ids = hasCancel ? std::vector<int>{IDYES, IDNO, IDCANCEL}
                    : std::vector<int>{IDABORT, IDRETRY, IDIGNORE};
  }
  // Cancel takes the box's Cancel place, the last.
  std::stable_partition(shown.begin(), shown.end(),
                        [](const TShownButton& b) { return b.Result != mrCancel; });
  for (std::size_t i = 0; i < shown.size(); ++i) shown[i].SystemId = ids[i];

  std::vector<TShownButton>* outer = Making;
  HHOOK outerHook = Hook;
  Making = &shown;
  Hook = ::SetWindowsHookExW(WH_CBT, &WhileMade, nullptr, ::GetCurrentThreadId());
  const int answer =
      ::MessageBoxW(nullptr, win32::Widen(msg).c_str(), win32::Widen(caption).c_str(),
                    type | IconOf(dlgType) | MB_TASKMODAL | MB_SETFOREGROUND);
  if (Hook != nullptr) ::UnhookWindowsHookEx(Hook);
  Hook = outerHook;
  Making = outer;
  for (const TShownButton& button : shown)
    if (button.SystemId == answer) return button.Result;
  return mrCancel;
}

}  // namespace kru
