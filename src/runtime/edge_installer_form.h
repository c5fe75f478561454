#pragma once
// The small popup shown while the engine's installer runs: an animated activity indicator
// on a coloured square. It refuses to close; it goes away with the process.

#include <cairo.h>

#include "forms/win11_forms.h"

namespace kru {

enum class TActivityIndicatorType { aitMomentumDots, aitRotatingSector, aitSectorRing };
enum class TActivityIndicatorColor { aicBlack, aicWhite };

// A colour value of the settings as 0x00BBGGRR: either 0x00BBGGRR itself, or a system
// colour (high byte 0xFF, low byte the system colour index) mapped to its usual value.
int ColorToRGB(int color);

// Draws one frame of the indicator into a size x size square at the origin. `seconds` is
// the time since the animation started; the drawing is a pure function of it.
void PaintActivityIndicator(cairo_t* cr, int size, TActivityIndicatorType type,
                            TActivityIndicatorColor color, double seconds);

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
  TActivityIndicatorType IndicatorType() const { return FIndicatorType; }
  TActivityIndicatorColor IndicatorColor() const { return FIndicatorColor; }
  GtkWidget* ActivityIndicator() const { return FActivityIndicator; }

 protected:
  void CreateWnd() override;
  void DoCloseQuery(bool& canClose) override;

 private:
  static gboolean ActivityIndicatorDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean AnimationTimer(gpointer self);

  GtkWidget* FActivityIndicator = nullptr;
  TActivityIndicatorType FIndicatorType = TActivityIndicatorType::aitMomentumDots;
  TActivityIndicatorColor FIndicatorColor = TActivityIndicatorColor::aicWhite;
  gint64 FAnimationStart = 0;
  guint FTimer = 0;
};

}  // namespace kru
