#pragma once
// Base64 with the standard alphabet and "=" padding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kru {

std::string EncodeBase64(const void* data, std::size_t size);
inline std::string EncodeBase64(std::string_view bytes) {
  return EncodeBase64(bytes.data(), bytes.size());
}

// Decodes padded Base64 as EncodeBase64 writes it: a multiple of four characters of the
// alphabet, "=" only in the last one or two places. False for anything else.
bool DecodePaddedBase64(std::string_view text, std::vector<std::uint8_t>& out);

}  // namespace kru
