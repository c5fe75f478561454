/*
 * Encodes bytes as standard padded Base64 and decodes it back. Both directions pack three bytes
 * into a 24-bit group that splits into four 6-bit sextets. EncodeBase64 maps the sextets through
 * kAlphabet, and DecodePaddedBase64 maps characters back through SextetOf, treating the trailing
 * '=' places as zero sextets.
 */
#include "shared/strings/base64.h"

namespace kru {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string EncodeBase64(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    // The last group may hold fewer than three bytes. For example, "Ma" gives the group 0x4D6100,
    // whose sextets 19, 22 and 4 produce "TWE=", with one '=' for the missing byte.
    const std::size_t n = size - i < 3 ? size - i : 3;
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (n > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
    if (n > 2) group |= bytes[i + 2];
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += n > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += n > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

bool DecodePaddedBase64(std::string_view text, std::vector<std::uint8_t>& out) {
  if (text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  // An empty text passes the length check and returns true with an empty `out`.
  out.clear();
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t group = 0;
    const bool last = i + 4 == text.size();
    for (std::size_t j = 0; j < 4; ++j) {
      const bool padded = last && j >= 4 - padding;
      const int sextet = padded ? 0 : SextetOf(text[i + j]);
      if (sextet < 0) return false;
      group = group << 6 | static_cast<std::uint32_t>(sextet);
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    // Two '=' leave one byte from the last group, and one '=' leaves two.
    if (!last || padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (!last || padding < 1) out.push_back(static_cast<std::uint8_t>(group));
  }
  return true;
}

}  // namespace kru
