#pragma once
// A path from UTF-8 text, the form every platform interface uses. std::filesystem::path built
// from a std::string takes the bytes in the C library's narrow encoding, which on Windows is
// not UTF-8 (a name beyond ASCII would name another file); from char8_t it is UTF-8 on every
// system, with no conversion on Linux. The other way, path.string() gives the narrow
// encoding too: Utf8FromPath gives UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

namespace kru {

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace kru
