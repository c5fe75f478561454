#pragma once
// An animated activity indicator on a form's client area: dots chasing each other, a
// turning sector or a turning ring segment, in black or white over the form's colour.

#include "platform/ui/native_handle.h"

namespace kru {

enum class TActivityIndicatorType { aitMomentumDots, aitRotatingSector, aitSectorRing };
enum class TActivityIndicatorColor { aicBlack, aicWhite };

class TActivityIndicator {
 public:
  // A `size` x `size` square at (left, top) of `clientArea`, animated from now on.
  TActivityIndicator(TNativeWidget clientArea, int left, int top, int size);
  TActivityIndicator(const TActivityIndicator&) = delete;
  TActivityIndicator& operator=(const TActivityIndicator&) = delete;
  ~TActivityIndicator();

  void SetType(TActivityIndicatorType type);
  void SetColor(TActivityIndicatorColor color);
  TActivityIndicatorType Type() const { return FType; }
  TActivityIndicatorColor Color() const { return FColor; }

 private:
  void Redraw();

  TNativeWidget FArea;
  int FSize;
  TActivityIndicatorType FType = TActivityIndicatorType::aitMomentumDots;
  TActivityIndicatorColor FColor = TActivityIndicatorColor::aicWhite;
  long long FStartMicroseconds = 0;
  unsigned FTimer = 0;
};

}  // namespace kru
