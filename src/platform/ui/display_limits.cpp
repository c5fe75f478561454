/*
 * Measures the screen as the bounding box of every monitor's geometry, each side clamped to 1 to
 * 32767.
 */
#include "platform/ui/display_limits.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace kru {

TDisplaySize ScreenSize() {
  GdkDisplay* display = gdk_display_get_default();
  const int monitors = display ? gdk_display_get_n_monitors(display) : 0;
  // With no display or no monitors, both sides get the largest coordinate.
  if (monitors == 0) return {kMaxDisplayCoordinate, kMaxDisplayCoordinate};
  GdkRectangle all{};
  for (int i = 0; i < monitors; ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    if (i == 0) {
      all = area;
    } else {
      gdk_rectangle_union(&all, &area, &all);
    }
  }
  return {std::clamp(all.width, 1, kMaxDisplayCoordinate),
          std::clamp(all.height, 1, kMaxDisplayCoordinate)};
}

}  // namespace kru
