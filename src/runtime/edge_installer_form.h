#pragma once
// The small popup shown while the engine's installer runs: an animated activity indicator
// on a coloured square. It refuses to close; it goes away with the process.

#include <memory>

#include "forms/win11_forms.h"
#include "platform/ui/activity_indicator.h"

namespace kru {

// A colour value of the settings as 0x00BBGGRR: either 0x00BBGGRR itself, or a system
// colour (high byte 0xFF, low byte the system colour index) mapped to its usual value.
int ColorToRGB(int color);

class TEdgeInstallerForm : public TForm {
 public:
  // The "extra large" indicator, placed so that it fits the 80 x 80 popup.
  static constexpr int kIndicatorSize = 64;
  static constexpr int kIndicatorLeft = 9;
  static constexpr int kIndicatorTop = 8;

  TEdgeInstallerForm();
  ~TEdgeInstallerForm() override;

  // 0 black, 1 white (anything else: white).
  void SetIndicatorColor(int color);
  // 0 momentum dots, 1 rotating sector, 2 sector ring (anything else: momentum dots).
  void SetIndicatorType(int type);
  TActivityIndicatorType IndicatorType() const { return FActivityIndicator->Type(); }
  TActivityIndicatorColor IndicatorColor() const { return FActivityIndicator->Color(); }

 protected:
  void CreateWnd() override;
  void DoCloseQuery(bool& canClose) override;

 private:
  std::unique_ptr<TActivityIndicator> FActivityIndicator;
};

}  // namespace kru
