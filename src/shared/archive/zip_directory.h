#pragma once
// The central directory of an archive held in memory: every entry's name,
// method, sizes and where its data lies, checked against the buffer.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kru {

class EZipError : public std::runtime_error {
  using runtime_error::runtime_error;
};

struct TZipEntry {
  std::string Name;
  std::uint16_t Flags = 0;
  std::uint16_t Method = 0;
  std::uint16_t DosTime = 0;
  std::uint32_t Crc = 0;
  std::uint64_t PackedSize = 0;
  std::uint64_t Size = 0;
  std::uint64_t HeaderOffset = 0;
  // Where the packed data starts; meaningful only when Intact.
  std::uint64_t DataOffset = 0;
  // False when the local header or the data lies outside the buffer, overlaps
  // another entry or the directory, or the sizes cannot belong together.
  bool Intact = false;

  bool Encrypted() const;
  // Stored or deflated, plain or under the traditional cipher.
  bool Supported() const;
};

// Throws EZipError when `data` holds no archive or its directory is damaged.
// Damage inside one entry leaves that entry not Intact instead.
std::vector<TZipEntry> ReadZipDirectory(std::span<const std::uint8_t> data);

}  // namespace kru
