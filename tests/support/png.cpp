/*
 * Builds a PNG file of one solid colour without an image library: a signature, an IHDR header, one
 * IDAT chunk of uncompressed deflate data and an empty IEND. Each chunk holds its length, type,
 * data and a CRC-32 over the type and data. The pixel rows are wrapped in a zlib stream of stored
 * blocks, so nothing is compressed, and the stream ends with the Adler-32 of the raw rows.
 */
#include "support/png.h"

#include <algorithm>
#include <array>

namespace kru::test {
namespace {

std::uint32_t Crc32(const std::string& bytes) {
  // The lookup table is built once, on the first call, with one entry for each byte value.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Starting from all ones and inverting at the end gives the CRC-32 that PNG readers check.
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(const std::string& bytes) {
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : bytes) {
    // Both sums are reduced modulo 65521 after every byte, so neither can overflow 32 bits.
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutBigEndian(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the four type letters and the data, but not the length written before them.
  const std::string body = type + data;
  out += body;
  PutBigEndian(out, Crc32(body));
}

}  // namespace

std::string PngBytes(int width, int height, std::uint32_t rgb) {
  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no interlace

  std::string rows;
  for (int y = 0; y < height; ++y) {
    rows += '\0';  // filter: none
    for (int x = 0; x < width; ++x) {
      rows += static_cast<char>((rgb >> 16) & 0xFF);
      rows += static_cast<char>((rgb >> 8) & 0xFF);
      rows += static_cast<char>(rgb & 0xFF);
    }
  }
  // zlib stream of stored blocks (at most 65535 bytes each).
  std::string zlib("\x78\x01", 2);
  // The at == 0 test makes at least one block, so an empty image still gets a final empty block.
  // For example, 100x100 gives 100 rows of 301 bytes, 30100 in all, which fits in one final block.
  for (std::size_t at = 0; at == 0 || at < rows.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, rows.size() - at);
    // The first byte marks the last block; LEN and then NLEN, its ones' complement, follow with
    // the least significant byte first.
    zlib += static_cast<char>(at + n >= rows.size() ? 1 : 0);
    zlib += static_cast<char>(n & 0xFF);
    zlib += static_cast<char>(n >> 8);
    zlib += static_cast<char>(~n & 0xFF);
    zlib += static_cast<char>((~n >> 8) & 0xFF);
    zlib += rows.substr(at, n);
  }
  PutBigEndian(zlib, Adler32(rows));

  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace kru::test
