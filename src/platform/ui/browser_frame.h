#pragma once
// The frame of the browser form: a vertical box that expands in both directions, the
// browser control above a thin progress bar that pulses until the first page is loaded.

#include "platform/ui/native_handle.h"

namespace kru {

class TBrowserFrame {
 public:
  TBrowserFrame();
  // Takes the frame out of the container it is placed in.
  ~TBrowserFrame();
  TBrowserFrame(const TBrowserFrame&) = delete;
  TBrowserFrame& operator=(const TBrowserFrame&) = delete;

  TNativeWidget Widget() const { return box_; }
  TNativeWidget ProgressBar() const { return progress_bar_; }

  // Moves `child`, already placed in the frame, above everything else in it.
  void MoveToTop(TNativeWidget child);
  // Hides the progress bar and ends its pulse.
  void EndProgress();
  // Gives the keyboard focus to the container the frame is placed in, when that takes it.
  void FocusContainer();
  // Gives the keyboard focus to the container around the frame's container.
  void FocusOuterContainer();

 private:
  static int Pulse(void* self);

  TNativeWidget box_ = nullptr;
  TNativeWidget progress_bar_ = nullptr;
  unsigned pulse_source_ = 0;
};

// Places `child` in `container`; in a box it expands to fill the box.
void PlaceFilling(TNativeWidget container, TNativeWidget child);

}  // namespace kru
