#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Small byte- and code-point-level text helpers shared by the libraries.
// Case folding here is ASCII only and does not depend on the locale.
namespace kru {

inline constexpr char32_t kReplacementChar = 0xFFFD;

char AsciiLower(char c);
std::string AsciiLowerCase(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Strips every byte up to and including the space (control characters too)
// from both ends.
std::string_view TrimBlanks(std::string_view s);

// Value of a hexadecimal digit, -1 for any other character.
int HexValue(char c);
// Replaces each %XY escape by its byte; an escape that is not two hex digits
// stays as it is. The result is bytes, not necessarily valid UTF-8.
std::string PercentDecode(std::string_view text);

void AppendUtf8(std::string& out, char32_t cp);
std::string EncodeUtf8(std::u32string_view text);

// Reads one code point of s at pos (pos < s.size()). An invalid or truncated
// sequence yields U+FFFD, consumes one byte and makes the result false.
bool NextUtf8(std::string_view s, std::size_t& pos, char32_t& cp);
inline char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
  char32_t cp = 0;
  NextUtf8(s, pos, cp);
  return cp;
}

// UTF-8 to code points, reading invalid bytes as NextUtf8 does.
std::u32string DecodeUtf8(std::string_view s);

// UTF-16 bytes (without their byte-order mark) to code points; lone
// surrogates become U+FFFD and a trailing odd byte is dropped.
std::u32string DecodeUtf16(std::string_view bytes, bool bigEndian);

}  // namespace kru
