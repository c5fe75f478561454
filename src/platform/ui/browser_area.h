#pragma once
// The area a browser control occupies: a widget that expands to fill what it is placed in
// and tells its owner when it is resized, shown or hidden, and when the window around it
// is minimized or restored. The engine's view is placed inside it.

#include <cstdint>
#include <functional>

#include "platform/ui/native_handle.h"

namespace kru {

class TBrowserArea {
 public:
  struct TEvents {
    std::function<void()> Resized;
    std::function<void(bool visible)> VisibilityChanged;
    std::function<void(bool minimized)> MinimizedChanged;
  };

  explicit TBrowserArea(TEvents events);
  // Takes the area out of the container it is placed in.
  ~TBrowserArea();
  TBrowserArea(const TBrowserArea&) = delete;
  TBrowserArea& operator=(const TBrowserArea&) = delete;

  TNativeWidget Widget() const { return widget_; }
  // Places the area in `container` (nullptr takes it out) and shows it. False when it
  // stays where it was or is only taken out.
  bool PlaceIn(TNativeWidget container);
  void GrabFocus();
  int Width() const;
  int Height() const;
  // Runs the shortcut of the window around the area (its accelerator groups) for the key
  // with Windows virtual-key code `virtualKey` and the given modifiers; false when there is
  // no window, no such key or no such shortcut.
  bool ActivateWindowShortcut(std::uint32_t virtualKey, bool shift, bool control, bool alt);

 private:
  friend struct TBrowserAreaSignals;
  void DisconnectToplevel();

  TEvents events_;
  TNativeWidget widget_ = nullptr;
  TNativeWidget toplevel_ = nullptr;
  unsigned long toplevel_state_handler_ = 0;
};

}  // namespace kru
