#pragma once
// Forms that state a window-corner preference to the window manager on every native window
// they create (platform/ui/window_corners.h).

#include "platform/ui/form.h"

namespace kru {

enum class TRoundedCornerType { rcDefault, rcOff, rcOn, rcSmall };

// The type used by forms whose RoundedCorners is rcDefault.
extern TRoundedCornerType DefaultRoundedCorners;

// The value published for a form's setting.
int CornerPreferenceValue(TRoundedCornerType type);

class TForm : public TCustomForm {
 public:
  TRoundedCornerType RoundedCorners() const { return FRoundedCorners; }
  // Stores the value and applies it at once when the native window exists.
  void SetRoundedCorners(TRoundedCornerType value);

 protected:
  void CreateWnd() override;

 private:
  void ApplyRoundedCorners();
  void ApplyRoundShape();

  TRoundedCornerType FRoundedCorners = TRoundedCornerType::rcDefault;
  bool FShapeHooked = false;
};

}  // namespace kru
