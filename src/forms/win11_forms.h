#pragma once
// Forms that state a window-corner preference to the window manager on every native window
// they create. The preference is published as the 32-bit window property
// _KRU_WINDOW_CORNER_PREFERENCE (0 system default, 1 square, 2 round, 3 small radius);
// an undecorated window that asks for round corners is also given a rounded shape.

#include <gtk/gtk.h>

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
  static gboolean OnConfigure(GtkWidget*, GdkEvent*, gpointer self);
  void ApplyRoundedCorners();
  void ApplyRoundShape();

  TRoundedCornerType FRoundedCorners = TRoundedCornerType::rcDefault;
  bool FConfigureHooked = false;
};

}  // namespace kru
