// Byte-level pieces of reading JSON strings fast, shared by the engine's check of outgoing
// messages and the bridge's reader of incoming ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kru::json_scan {

// True when one of the eight bytes is a quote, a backslash, a control character or no ASCII
// character. A subtraction borrows into the next byte only from a byte that is one of these,
// so the test never misses one and never reports one that is not there.
inline bool HasSpecialByte(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t quote = word ^ (kOnes * '"');
  const std::uint64_t backslash = word ^ (kOnes * '\\');
  return (((quote - kOnes) | (backslash - kOnes) | (word - kOnes * 0x20) | word) & kHigh) != 0;
}

inline bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0.
inline std::size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = p[0];
  const std::size_t left = static_cast<std::size_t>(end - p);
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && IsContinuation(p[1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2])) return 0;
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F)) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3])) {
      return 0;
    }
    if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F)) return 0;
    return 4;
  }
  return 0;
}

// The closing quote of the JSON string whose first character is at p, or nullptr when the
// string is not closed or holds a control character or malformed UTF-8. Escapes are stepped
// over, not read; `escaped` tells whether there were any.
inline const unsigned char* FindStringEnd(const unsigned char* p, const unsigned char* end,
                                          bool& escaped) {
  for (;;) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (HasSpecialByte(word)) break;
      p += 8;
    }
    if (p == end) return nullptr;
    const unsigned char c = *p;
    if (c == '"') return p;
    if (c == '\\') {
      escaped = true;
      if (end - p < 2) return nullptr;
      p += 2;
    } else if (c < 0x20) {
      return nullptr;
    } else if (c < 0x80) {
      ++p;
    } else {
      const std::size_t length = Utf8SequenceLength(p, end);
      if (length == 0) return nullptr;
      p += length;
    }
  }
}

// The four hex digits of a \u escape at p, or -1.
inline long HexUnit(const unsigned char* p) {
  long unit = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = p[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      digit = (c | 0x20) - 'a' + 10;
    } else {
      return -1;
    }
    unit = unit * 16 + digit;
  }
  return unit;
}

}  // namespace kru::json_scan
