#pragma once
// Images of menu items: image file bytes (PNG, JPEG, BMP, GIF, ICO, TIFF: what the Windows
// Imaging Component decodes) drawn into a square of 16 logical pixels, keeping proportions,
// as the 32-bit bitmaps with premultiplied alpha that a menu item shows beside its caption.

#include <windows.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace kru::win32 {

// The side of a menu image on the window's screen.
int MenuImagePixels(HWND window);

class TMenuImages {
 public:
  TMenuImages() = default;
  ~TMenuImages();
  TMenuImages(const TMenuImages&) = delete;
  TMenuImages& operator=(const TMenuImages&) = delete;

  // The bitmap `side` pixels square, one per distinct content (grey and faded for a disabled
  // item); null when the bytes are no image or one of more than 4096 by 4096 pixels. The
  // cache keeps the bitmap.
  HBITMAP Bitmap(const std::shared_ptr<const std::string>& bytes, int side, bool disabled);
  void Clear();

 private:
  int FSide = 0;
  // By the content, with a last byte for the disabled look.
  std::unordered_map<std::string, HBITMAP> FBitmaps;
};

}  // namespace kru::win32
