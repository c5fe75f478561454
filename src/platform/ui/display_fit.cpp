// What a title and bounds are fitted to, the same on every display; only ScreenSize asks
// the display itself.
#include <algorithm>

#include "platform/ui/display_limits.h"

namespace kru {

std::string FitWindowTitle(std::string_view title) {
  if (title.size() <= kMaxWindowTitleBytes) return std::string(title);
  std::size_t cut = kMaxWindowTitleBytes;
  // A continuation byte at the cut belongs to a character that started before it.
  while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
  return std::string(title.substr(0, cut));
}

void FitWindowBounds(int& left, int& top, int& width, int& height) {
  const TDisplaySize screen = ScreenSize();
  left = std::clamp(left, kMinDisplayCoordinate, kMaxDisplayCoordinate);
  top = std::clamp(top, kMinDisplayCoordinate, kMaxDisplayCoordinate);
  width = std::clamp(width, 1, screen.Width);
  height = std::clamp(height, 1, screen.Height);
}

}  // namespace kru
