// The form's close query and close events, the same on every desktop.
#include "platform/ui/form.h"

namespace kru {

void TCustomForm::DoCloseQuery(bool& canClose) {
  if (OnCloseQuery) OnCloseQuery(*this, canClose);
}

void TCustomForm::DoClose() {
  if (OnClose) OnClose(*this);
}

bool TCustomForm::CloseQueryPasses() {
  bool canClose = true;
  DoCloseQuery(canClose);
  return canClose;
}

}  // namespace kru
