// ShowCustomMessageDialog of platform/ui/message_dialog.h until the Win32 interface layer has
// dialogs of its own: the system's message box. It has fixed sets of buttons with the
// system's captions, so the nearest set is shown and replaced captions are not; its results
// are the modal results of message_dialog.h.
#include "platform/ui/message_dialog.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/system/wide_text.h"

namespace kru {

namespace {

UINT ButtonsOf(const TMsgDlgButtons& buttons) {
  const auto has = [&](TMsgDlgBtn b) {
    return std::find(buttons.begin(), buttons.end(), b) != buttons.end();
  };
  using B = TMsgDlgBtn;
  if (has(B::mbYes) && has(B::mbNo)) return has(B::mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
  if (has(B::mbAbort) || has(B::mbIgnore)) return MB_ABORTRETRYIGNORE;
  if (has(B::mbRetry)) return MB_RETRYCANCEL;
  if (has(B::mbCancel)) return MB_OKCANCEL;
  return MB_OK;
}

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

}  // namespace

int ShowCustomMessageDialog(const std::string& msg, TMsgDlgType dlgType,
                            const TMsgDlgButtons& buttons,
                            const std::vector<std::string>& /*captions*/,
                            const std::string& caption) {
  return ::MessageBoxW(nullptr, win32::Widen(msg).c_str(), win32::Widen(caption).c_str(),
                       ButtonsOf(buttons) | IconOf(dlgType) | MB_TASKMODAL | MB_SETFOREGROUND);
}

}  // namespace kru
