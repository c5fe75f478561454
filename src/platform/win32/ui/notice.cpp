// ShowNotice of platform/ui/message_dialog.h: the system's message box, which runs a modal
// loop of its own (the main loop's work goes on in it). The rest of the header comes with the
// Win32 interface layer.
#include <windows.h>

#include "platform/ui/message_dialog.h"
#include "platform/win32/system/wide_text.h"

namespace kru {

void ShowNotice(const std::string& message) {
  // No owner: centred on the screen; topmost as the Linux notice is kept above.
  ::MessageBoxW(nullptr, win32::Widen(message).c_str(), L"",
                MB_OK | MB_ICONINFORMATION | MB_TOPMOST | MB_SETFOREGROUND);
}

}  // namespace kru
