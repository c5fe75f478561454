#pragma once
// A window's icon as raw pixels, for services that take an image rather than an icon name.

#include <string>

#include "platform/ui/native_handle.h"

namespace kru {

struct TIconImage {
  int Width = 0;
  int Height = 0;
  int RowStride = 0;
  bool HasAlpha = false;
  int BitsPerSample = 8;
  int Channels = 0;
  std::string Pixels;
};

// The icon the window shows (set on it, else the toolkit's default icon list). False when it
// has none.
bool ReadWindowIcon(TNativeWindow window, TIconImage& image);

}  // namespace kru
