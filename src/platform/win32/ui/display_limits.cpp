// What a window may be on Windows: within the virtual screen (all monitors together), in the
// 16-bit coordinates windows are placed with.
#include "platform/ui/display_limits.h"

#include <windows.h>

#include <algorithm>

namespace kru {

TDisplaySize ScreenSize() {
  const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (width <= 0 || height <= 0) return {kMaxDisplayCoordinate, kMaxDisplayCoordinate};
  return {std::clamp(width, 1, kMaxDisplayCoordinate),
          std::clamp(height, 1, kMaxDisplayCoordinate)};
}

}  // namespace kru
