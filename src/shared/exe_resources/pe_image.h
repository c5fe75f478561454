#pragma once
// The headers of a PE image (PE32 or PE32+) as far as resource editing needs them: the
// section table, the data directories and the fields that describe the image's layout.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "shared/bytes/byte_view.h"

namespace kru {

struct TPeSection {
  std::size_t HeaderOffset = 0;  // of its 40-byte entry in the section table
  std::uint32_t VirtualSize = 0;
  std::uint32_t VirtualAddress = 0;
  std::uint32_t RawSize = 0;
  std::uint32_t RawPointer = 0;
};

class TPeImage {
 public:
  static constexpr int kResourceDirectory = 2;
  static constexpr int kCertificateDirectory = 4;
  static constexpr std::size_t kSectionHeaderSize = 40;

  // Throws EMalformed when the headers are missing, cut short or inconsistent.
  explicit TPeImage(std::span<const std::uint8_t> file);

  const std::vector<TPeSection>& Sections() const { return FSections; }
  // File offset of `size` bytes at `rva`, when they lie wholly in one section's file data.
  std::optional<std::uint64_t> FileOffsetOf(std::uint32_t rva, std::uint32_t size) const;
  // The section whose address range holds `rva`.
  std::optional<std::size_t> SectionOf(std::uint32_t rva) const;

  std::uint32_t DirectoryCount() const { return FDirectoryCount; }
  std::size_t DirectoryOffset(int index) const { return FDirectories + 8 * index; }
  std::uint32_t DirectoryRva(int index) const;
  std::uint32_t DirectorySize(int index) const;

  std::size_t FileHeader() const { return FFileHeader; }
  std::size_t OptionalHeader() const { return FOptionalHeader; }
  std::size_t SectionTable() const { return FSectionTable; }
  std::size_t SizeOfImageOffset() const { return FOptionalHeader + 56; }
  std::size_t CheckSumOffset() const { return FOptionalHeader + 64; }
  std::size_t SizeOfInitializedDataOffset() const { return FOptionalHeader + 8; }
  std::uint32_t FileAlignment() const { return FFileAlignment; }
  std::uint32_t SectionAlignment() const { return FSectionAlignment; }
  std::uint32_t SizeOfHeaders() const { return FSizeOfHeaders; }

 private:
  TByteView FView;
  std::vector<TPeSection> FSections;
  std::size_t FFileHeader = 0;
  std::size_t FOptionalHeader = 0;
  std::size_t FSectionTable = 0;
  std::size_t FDirectories = 0;
  std::uint32_t FDirectoryCount = 0;
  std::uint32_t FFileAlignment = 0;
  std::uint32_t FSectionAlignment = 0;
  std::uint32_t FSizeOfHeaders = 0;
};

// The image checksum: 16-bit one's-complement-style sum of the file with the checksum field
// counted as zero, folded to 16 bits, plus the file's length.
std::uint32_t PeChecksum(std::span<const std::uint8_t> file, std::size_t checksumOffset);

}  // namespace kru
