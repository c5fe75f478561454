#pragma once
// ICO files for tests, written byte by byte: header, directory, then the images in order.

#include <cstdint>
#include <string>
#include <vector>

#include "support/png.h"

namespace kru::test {

struct TIcoImage {
  int Size;           // width and height in pixels (256 is stored as 0)
  std::string Bytes;  // the image as stored (PNG here)
};

inline void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string IcoBytes(const std::vector<TIcoImage>& images) {
  std::string out;
  PutLe(out, 0, 2);
  PutLe(out, 1, 2);
  PutLe(out, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const TIcoImage& image : images) {
    PutLe(out, image.Size >= 256 ? 0 : image.Size, 1);
    PutLe(out, image.Size >= 256 ? 0 : image.Size, 1);
    PutLe(out, 0, 1);  // colour count
    PutLe(out, 0, 1);
    PutLe(out, 1, 2);   // planes
    PutLe(out, 32, 2);  // bit count
    PutLe(out, static_cast<std::uint32_t>(image.Bytes.size()), 4);
    PutLe(out, offset, 4);
    offset += static_cast<std::uint32_t>(image.Bytes.size());
  }
  for (const TIcoImage& image : images) out += image.Bytes;
  return out;
}

// Square PNG images of one colour each.
inline std::string IcoOfColours(const std::vector<std::pair<int, std::uint32_t>>& sizes) {
  std::vector<TIcoImage> images;
  for (const auto& [size, rgb] : sizes) images.push_back({size, PngBytes(size, size, rgb)});
  return IcoBytes(images);
}

}  // namespace kru::test
