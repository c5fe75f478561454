/*
 * Tells whether a file is a PNG or a usable ICO, and splits an ICO into images that each stand
 * alone as a file. PNG images inside an ICO are copied out as they are. Any other image is wrapped
 * in a new one-image ICO made of a 6-byte header, the image's directory entry and the image data.
 */
#include "shared/exe_resources/app_icon.h"

#include <algorithm>

#include "shared/exe_resources/icon_file.h"

namespace kru {

namespace {

bool IsPng(std::span<const std::uint8_t> file) {
  static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The file must be longer than the 8-byte signature, not merely equal to it.
  return file.size() > sizeof kPngSignature &&
         std::equal(std::begin(kPngSignature), std::end(kPngSignature), file.begin());
}

}  // namespace

bool IsAppIconFile(std::span<const std::uint8_t> file) {
  if (IsPng(file)) return true;
  // Needs a little-endian type field of 1 and a non-zero image count.
  return IsValidIconFile(file) && file.size() >= 6 && file[2] == 1 && file[3] == 0 &&
         (file[4] | file[5]) != 0;
}

std::vector<std::vector<std::uint8_t>> AppIconImages(std::span<const std::uint8_t> file) {
  std::vector<std::vector<std::uint8_t>> out;
  if (!IsAppIconFile(file)) return out;
  if (IsPng(file)) {
    out.emplace_back(file.begin(), file.end());
    return out;
  }
  for (const TIconImage& image : ReadIconImages(file)) {
    if (IsPng(image.Bytes)) {
      out.emplace_back(image.Bytes.begin(), image.Bytes.end());
      continue;
    }
    // Reserved 0, type 1, count 1.
    std::vector<std::uint8_t> single = {0, 0, 1, 0, 1, 0};
    single.insert(single.end(), image.Header.begin(), image.Header.end());
    // 22 is the 6 header bytes plus one 16-byte directory entry.
    single.insert(single.end(), {22, 0, 0, 0});  // the image follows the one entry
    single.insert(single.end(), image.Bytes.begin(), image.Bytes.end());
    out.push_back(std::move(single));
  }
  return out;
}

}  // namespace kru
