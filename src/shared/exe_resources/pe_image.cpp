/*
 * Parses the headers of a PE image once and caches the offsets and fields that resource editing
 * needs. The constructor throws EMalformed at the first inconsistency. A constructed TPeImage
 * therefore has power-of-two alignments, 1 to 96 sections whose non-empty file data lie in the
 * file, and a directory count that fits before the section table. SectionOf and FileOffsetOf map
 * addresses through the cached table. PeChecksum works on raw bytes alone.
 */
#include "shared/exe_resources/pe_image.h"

namespace kru {

namespace {
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint32_t kMaxSections = 96;
}  // namespace

TPeImage::TPeImage(std::span<const std::uint8_t> file) : FView(file) {
  if (FView.Size() < 64 || file[0] != 'M' || file[1] != 'Z') throw EMalformed("no MZ header");
  // Offset 60 holds the file offset of the PE signature.
  const std::uint32_t nt = FView.U32(60);
  if (FView.U32(nt) != 0x00004550) throw EMalformed("no PE signature");
  // The 20-byte file header follows the 4-byte signature; the section count is at +2 and the
  // optional header size is at +16.
  FFileHeader = std::size_t{nt} + 4;
  const std::uint16_t sectionCount = FView.U16(FFileHeader + 2);
  const std::uint16_t optionalSize = FView.U16(FFileHeader + 16);
  if (sectionCount == 0 || sectionCount > kMaxSections) throw EMalformed("bad section count");
  FOptionalHeader = FFileHeader + 20;
  FSectionTable = FOptionalHeader + optionalSize;
  FView.Require(FOptionalHeader, optionalSize);
  const std::uint16_t magic = FView.U16(FOptionalHeader);
  std::size_t countField = 0;
  if (magic == kMagicPe32) {
    // The directory count field lies at a different offset in PE32 and PE32+ optional headers.
    countField = FOptionalHeader + 92;
  } else if (magic == kMagicPe32Plus) {
    countField = FOptionalHeader + 108;
  } else {
    throw EMalformed("unknown optional header");
  }
  if (countField + 4 > FSectionTable) throw EMalformed("optional header too short");
  FDirectories = countField + 4;
  FDirectoryCount = FView.U32(countField);
  // A count larger than the optional header can hold is cut to what fits: a 224-byte PE32 optional
  // header has its directories at +96, so (224 - 96) / 8 = 16 entries at most.
  const std::uint64_t roomForDirectories = (FSectionTable - FDirectories) / 8;
  if (FDirectoryCount > roomForDirectories)
    FDirectoryCount = static_cast<std::uint32_t>(roomForDirectories);
  FSectionAlignment = FView.U32(FOptionalHeader + 32);
  FFileAlignment = FView.U32(FOptionalHeader + 36);
  FSizeOfHeaders = FView.U32(FOptionalHeader + 60);
  // n & (n - 1) is zero only for powers of two, so zero and values such as 0x300 are refused.
  if (FFileAlignment == 0 || (FFileAlignment & (FFileAlignment - 1)) != 0 ||
      FSectionAlignment == 0 || (FSectionAlignment & (FSectionAlignment - 1)) != 0) {
    throw EMalformed("bad alignment");
  }
  FView.Require(FSectionTable, std::uint64_t{sectionCount} * kSectionHeaderSize);
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    const std::size_t h = FSectionTable + i * kSectionHeaderSize;
    TPeSection s;
    s.HeaderOffset = h;
    s.VirtualSize = FView.U32(h + 8);
    s.VirtualAddress = FView.U32(h + 12);
    s.RawSize = FView.U32(h + 16);
    s.RawPointer = FView.U32(h + 20);
    if (s.RawSize != 0 && !FView.Holds(s.RawPointer, s.RawSize)) {
      throw EMalformed("section data beyond the end of the file");
    }
    FSections.push_back(s);
  }
}

std::uint32_t TPeImage::DirectoryRva(int index) const {
  return static_cast<std::uint32_t>(index) < FDirectoryCount ? FView.U32(DirectoryOffset(index))
                                                             : 0;
}

std::uint32_t TPeImage::DirectorySize(int index) const {
  return static_cast<std::uint32_t>(index) < FDirectoryCount ? FView.U32(DirectoryOffset(index) + 4)
                                                             : 0;
}

std::optional<std::size_t> TPeImage::SectionOf(std::uint32_t rva) const {
  for (std::size_t i = 0; i < FSections.size(); ++i) {
    const TPeSection& s = FSections[i];
    // A section covers the larger of its virtual and raw sizes, and the first covering section in
    // table order wins: VirtualAddress 0x1000, VirtualSize 0x200 and RawSize 0x400 match rvas
    // 0x1000 to 0x13FF.
    const std::uint64_t span = std::max(s.VirtualSize, s.RawSize);
    if (rva >= s.VirtualAddress && rva - std::uint64_t{s.VirtualAddress} < span) return i;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> TPeImage::FileOffsetOf(std::uint32_t rva, std::uint32_t size) const {
  const auto index = SectionOf(rva);
  if (!index) return std::nullopt;
  const TPeSection& s = FSections[*index];
  const std::uint64_t within = rva - std::uint64_t{s.VirtualAddress};
  // The bytes must also lie within the raw data: rva 0x1100 and size 0x100 in that section with
  // RawPointer 0x400 give within 0x100 and file offset 0x500.
  if (within + size > s.RawSize) return std::nullopt;
  return std::uint64_t{s.RawPointer} + within;
}

std::uint32_t PeChecksum(std::span<const std::uint8_t> file, std::size_t checksumOffset) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < file.size(); i += 2) {
    const auto byteAt = [&](std::size_t at) -> std::uint32_t {
      // Bytes past the end, the pad byte of an odd-length file and the four checksum bytes all
      // count as zero.
      if (at >= file.size() || (at >= checksumOffset && at < checksumOffset + 4)) return 0;
      return file[at];
    };
    const std::uint32_t word = byteAt(i) | (byteAt(i + 1) << 8);
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + file.size());
}

}  // namespace kru
