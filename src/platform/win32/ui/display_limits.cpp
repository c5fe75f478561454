// What a window may be on Windows: within the virtual screen (all monitors together), in the
// 16-bit coordinates windows are placed with.
#include "platform/ui/display_limits.h"

#include <windows.h>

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
  const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (width <= 0 || height <= 0) return {kMaxDisplayCoordinate, kMaxDisplayCoordinate};
  return {std::clamp(width, 1, kMaxDisplayCoordinate),
          std::clamp(height, 1, kMaxDisplayCoordinate)};
}

void FitWindowBounds(int& left, int& top, int& width, int& height) {
  const TDisplaySize screen = ScreenSize();
  left = std::clamp(left, kMinDisplayCoordinate, kMaxDisplayCoordinate);
  top = std::clamp(top, kMinDisplayCoordinate, kMaxDisplayCoordinate);
  width = std::clamp(width, 1, screen.Width);
  height = std::clamp(height, 1, screen.Height);
}

}  // namespace kru
