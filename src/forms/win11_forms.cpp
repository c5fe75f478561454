/*
 * Turns a form's corner setting into the number passed to the window corner calls and applies it
 * whenever the native window is created or the setting changes. A hook installed once per form
 * reapplies it as a shape on each window shape change.
 */
#include "forms/win11_forms.h"

#include "platform/ui/window_corners.h"

namespace kru {

TRoundedCornerType DefaultRoundedCorners = TRoundedCornerType::rcOn;

// rcDefault falls back to DefaultRoundedCorners and gives 0 when that too is rcDefault; with the
// global left at rcOn a default form gets 2.
int CornerPreferenceValue(TRoundedCornerType type) {
  switch (type) {
    case TRoundedCornerType::rcOff:
      return 1;
    case TRoundedCornerType::rcOn:
      return 2;
    case TRoundedCornerType::rcSmall:
      return 3;
    case TRoundedCornerType::rcDefault:
      break;
  }
  return DefaultRoundedCorners == TRoundedCornerType::rcDefault
             ? 0
             : CornerPreferenceValue(DefaultRoundedCorners);
}

void TForm::SetRoundedCorners(TRoundedCornerType value) {
  FRoundedCorners = value;
  ApplyRoundedCorners();
}

void TForm::CreateWnd() {
  TCustomForm::CreateWnd();
  // The flag keeps a single hook even if CreateWnd runs again.
  if (!FShapeHooked) {
    OnWindowShapeChange(Handle(), [this] { ApplyRoundShape(); });
    FShapeHooked = true;
  }
  ApplyRoundedCorners();
}

void TForm::ApplyRoundedCorners() {
  if (HandleAllocated()) ApplyWindowCorners(Handle(), CornerPreferenceValue(FRoundedCorners));
}

void TForm::ApplyRoundShape() {
  if (HandleAllocated()) ShapeWindowCorners(Handle(), CornerPreferenceValue(FRoundedCorners));
}

}  // namespace kru
