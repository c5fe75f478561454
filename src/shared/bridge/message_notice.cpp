// The modal notice shown by functions that need the application archive.

#include "platform/ui/message_dialog.h"
#include "shared/bridge/browser_external_module.h"

namespace kru {

void TBrowserExternalModule::ShowMessage(const std::string& message) {
  if (OnShowMessage) {
    OnShowMessage(message);
    return;
  }
  ShowNotice(message);
}

}  // namespace kru
