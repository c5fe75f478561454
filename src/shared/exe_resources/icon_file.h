#pragma once
// The ICO file format as the icon editor reads it: a 6-byte header (reserved, type, count)
// and one 16-byte directory entry per image, each naming where its image lies in the file.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kru {

struct TIconImage {
  // width, height, colour count, reserved, planes, bit count, bytes in resource: the part of
  // the directory entry that an icon group resource repeats.
  std::array<std::uint8_t, 12> Header{};
  std::span<const std::uint8_t> Bytes;
};

// False for fewer than 6 bytes, for an executable ("MZ"), for a directory longer than the
// file, for an image that overflows 32 bits or ends beyond the file, and for images that
// overlap or repeat one another (empty images excepted). Reserved and type are not examined.
bool IsValidIconFile(std::span<const std::uint8_t> file);

// The images of a file that IsValidIconFile accepts (the spans point into `file`).
std::vector<TIconImage> ReadIconImages(std::span<const std::uint8_t> file);

}  // namespace kru
