#include "platform/ui/display_limits.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace kru {

std::string FitWindowTitle(std::string_view title) {
  if (title.size() <= kMaxWindowTitleBytes) return std::string(title);
  std::size_t cut = kMaxWindowTitleBytes;
  // A continuation byte at the cut belongs to a character that started before it.
  while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
  return std::string(title.substr(0, cut));
}

TDisplaySize ScreenSize() {
  GdkDisplay* display = gdk_display_get_default();
  const int monitors = display ? gdk_display_get_n_monitors(display) : 0;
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

void FitWindowBounds(int& left, int& top, int& width, int& height) {
  const TDisplaySize screen = ScreenSize();
  left = std::clamp(left, kMinDisplayCoordinate, kMaxDisplayCoordinate);
  top = std::clamp(top, kMinDisplayCoordinate, kMaxDisplayCoordinate);
  width = std::clamp(width, 1, screen.Width);
  height = std::clamp(height, 1, screen.Height);
}

}  // namespace kru
