#pragma once
// The small popup shown while the engine's installer runs: a spinner on a coloured square.
// It refuses to close; it goes away with the process.

#include "forms/win11_forms.h"

namespace kru {

class TEdgeInstallerForm : public TForm {
 public:
  TEdgeInstallerForm();
  // 0 black, 1 white (anything else: white).
  void SetIndicatorColor(int color);
  // 0 momentum dots, 1 rotating sector, 2 sector ring. The toolkit's spinner draws all
  // three the same way; the value is kept.
  void SetIndicatorType(int type) { FIndicatorType = type; }
  int IndicatorType() const { return FIndicatorType; }
  GtkWidget* ActivityIndicator() const { return FActivityIndicator; }

 protected:
  void CreateWnd() override;
  void DoCloseQuery(bool& canClose) override;

 private:
  GtkWidget* FActivityIndicator = nullptr;
  GtkCssProvider* FIndicatorCss = nullptr;
  int FIndicatorType = 0;
};

}  // namespace kru
