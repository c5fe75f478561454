/*
 * Offers bounds-checked little-endian reads over a borrowed span, plus writers that either
 * overwrite inside a vector or append to it. Holds is the single bounds test and Require turns its
 * failure into EMalformed. U16, U32 and Bytes call Require before touching memory, and U64 is
 * built from two checked U32 reads.
 */
#pragma once
// Little-endian reads and writes on byte buffers from outside. Every read is bounds-checked:
// a position or length beyond the buffer throws EMalformed, never reads past the end.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace kru {

using TByteVector = std::vector<std::uint8_t>;

class EMalformed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TByteView {
 public:
  explicit TByteView(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}

  std::size_t Size() const { return FBytes.size(); }
  bool Holds(std::uint64_t offset, std::uint64_t length) const {
    // Tests offset first, then compares length with the room left, so offset + length is never
    // formed. With size 10, offset 8 and length 2 pass, while offset 9 and length 2 fail.
    return offset <= FBytes.size() && length <= FBytes.size() - offset;
  }
  std::uint16_t U16(std::uint64_t offset) const {
    Require(offset, 2);
    // Bytes 0x34, 0x12 at offset give 0x1234.
    return static_cast<std::uint16_t>(FBytes[offset] | (FBytes[offset + 1] << 8));
  }
  std::uint32_t U32(std::uint64_t offset) const {
    Require(offset, 4);
    return static_cast<std::uint32_t>(FBytes[offset]) |
           (static_cast<std::uint32_t>(FBytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(FBytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(FBytes[offset + 3]) << 24);
  }
  std::uint64_t U64(std::uint64_t offset) const {
    return static_cast<std::uint64_t>(U32(offset)) |
           (static_cast<std::uint64_t>(U32(offset + 4)) << 32);
  }
  std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::uint64_t length) const {
    Require(offset, length);
    return FBytes.subspan(offset, length);
  }
  void Require(std::uint64_t offset, std::uint64_t length) const {
    if (!Holds(offset, length)) throw EMalformed("read beyond the end of the data");
  }

 private:
  std::span<const std::uint8_t> FBytes;
};

// The Put functions need out to be large enough already and never grow it. The Append functions
// always grow it.
inline void PutU16(TByteVector& out, std::size_t offset, std::uint16_t value) {
  if (offset + 2 > out.size()) throw EMalformed("write beyond the end of the data");
  out[offset] = static_cast<std::uint8_t>(value);
  out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutU32(TByteVector& out, std::size_t offset, std::uint32_t value) {
  if (offset + 4 > out.size()) throw EMalformed("write beyond the end of the data");
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void AppendU16(TByteVector& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void AppendU32(TByteVector& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  // AlignUp(13, 8) is 16 and AlignUp(16, 8) stays 16. An alignment of 0 returns value unchanged.
  return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

}  // namespace kru
