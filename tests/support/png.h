#pragma once
// A PNG image of one colour, written without an image library.

#include <cstdint>
#include <string>

namespace kru::test {

// `rgb` as 0xRRGGBB; 8-bit RGB, no compression (stored deflate blocks).
std::string PngBytes(int width, int height, std::uint32_t rgb);

}  // namespace kru::test
