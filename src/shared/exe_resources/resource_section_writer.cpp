/*
 * Builds the new image in a copy of the input. Any certificate entry is cleared first. One section
 * is then chosen for the tree: the current resource section if the tree fits in place or that
 * section ends both the file and the address range; otherwise a new section goes after all others.
 * The tree is written at that section's address. Then the section header, the resource directory
 * entry, SizeOfImage and the checksum are updated, in that order.
 */
#include "shared/exe_resources/resource_section_writer.h"

#include <algorithm>
#include <cstring>

#include "shared/exe_resources/pe_image.h"

namespace kru {

namespace {

constexpr std::uint32_t kSectionData = 0x00000040;  // initialized data
constexpr std::uint32_t kSectionRead = 0x40000000;

std::uint64_t EndOfSectionData(const TPeImage& image) {
  std::uint64_t end = 0;
  for (const TPeSection& s : image.Sections()) {
    if (s.RawSize != 0) end = std::max(end, std::uint64_t{s.RawPointer} + s.RawSize);
  }
  return end;
}

std::uint64_t EndOfAddresses(const TPeImage& image) {
  std::uint64_t end = 0;
  for (const TPeSection& s : image.Sections()) {
    end = std::max(end, std::uint64_t{s.VirtualAddress} + std::max(s.VirtualSize, s.RawSize));
  }
  return end;
}

// Cuts a certificate table off the end of the file and clears its directory entry.
void DropCertificate(TByteVector& file, const TPeImage& image) {
  if (image.DirectoryCount() <= TPeImage::kCertificateDirectory) return;
  const std::uint64_t at = image.DirectoryRva(TPeImage::kCertificateDirectory);  // a file offset
  const std::uint64_t size = image.DirectorySize(TPeImage::kCertificateDirectory);
  if (at == 0 && size == 0) return;
  // The table is cut off only when it lies after all section data and reaches exactly to the end
  // of the file; otherwise its bytes stay and only the directory entry is cleared.
  if (at >= EndOfSectionData(image) && at + size == file.size()) file.resize(at);
  PutU32(file, image.DirectoryOffset(TPeImage::kCertificateDirectory), 0);
  PutU32(file, image.DirectoryOffset(TPeImage::kCertificateDirectory) + 4, 0);
}

void AddToInitializedData(TByteVector& file, const TPeImage& image, std::int64_t delta) {
  const std::size_t at = image.SizeOfInitializedDataOffset();
  const std::int64_t now = TByteView(file).U32(at);
  PutU32(file, at, static_cast<std::uint32_t>(std::max<std::int64_t>(0, now + delta)));
}

}  // namespace

TByteVector WriteResourceTree(std::span<const std::uint8_t> original, const TResourceTree& tree) {
  TByteVector file(original.begin(), original.end());
  const TPeImage before(file);
  DropCertificate(file, before);
  // This parse gives a view that matches the file as DropCertificate may have shortened it. From
  // the resizes below onward, only image's cached fields and section list are used, never its
  // view, since resizing can move the vector's bytes.
  const TPeImage image(file);
  if (image.DirectoryCount() <= TPeImage::kResourceDirectory) {
    throw EMalformed("the image has no resource directory entry");
  }
  // This write at base 0 only measures the size. The layout does not depend on the base, so the
  // later write at the real address has the same length.
  const std::uint64_t size = tree.Write(0).size();
  const std::uint32_t oldRva = image.DirectoryRva(TPeImage::kResourceDirectory);
  const auto oldIndex = oldRva != 0 ? image.SectionOf(oldRva) : std::nullopt;

  std::optional<std::size_t> target;
  bool grow = false;
  // The old section is reused only when the resource directory starts exactly at the section's
  // start.
  if (oldIndex && image.Sections()[*oldIndex].VirtualAddress == oldRva) {
    const TPeSection& s = image.Sections()[*oldIndex];
    std::uint64_t nextAddress = 0xFFFFFFFFu;
    for (const TPeSection& other : image.Sections()) {
      if (other.VirtualAddress > s.VirtualAddress) {
        nextAddress = std::min<std::uint64_t>(nextAddress, other.VirtualAddress);
      }
    }
    // A section may grow only if its data end the file with nothing appended after them and no
    // other section follows it in memory.
    const bool lastInFile = s.RawSize != 0 &&
                            std::uint64_t{s.RawPointer} + s.RawSize == EndOfSectionData(image) &&
                            EndOfSectionData(image) == file.size();
    const bool lastInMemory = nextAddress == 0xFFFFFFFFu;
    // The tree stays in place when it fits the raw data and does not reach the next section's
    // address: at VirtualAddress 0x5000 with RawSize 0x1000 and the next section at 0x6000, a
    // 0xC00-byte tree fits.
    if (size <= s.RawSize && s.VirtualAddress + size <= nextAddress) {
      target = oldIndex;
    } else if (lastInFile && lastInMemory) {
      target = oldIndex;
      grow = true;
    }
  }

  TPeSection placed;
  if (target) {
    placed = image.Sections()[*target];
    if (grow) {
      // For example, a 0x1234-byte tree with FileAlignment 0x200 takes 0x1400 raw bytes, and
      // initialized data grows by the difference from the old raw size.
      const std::uint64_t rawSize = AlignUp(size, image.FileAlignment());
      if (placed.RawPointer + rawSize > 0xFFFFFFFFu) throw EMalformed("image too large");
      AddToInitializedData(file, image, static_cast<std::int64_t>(rawSize) - placed.RawSize);
      placed.RawSize = static_cast<std::uint32_t>(rawSize);
      file.resize(placed.RawPointer + rawSize, 0);
    }
  } else {
    // A new section after everything else.
    const std::size_t header =
        image.SectionTable() + image.Sections().size() * TPeImage::kSectionHeaderSize;
    std::uint64_t firstData = image.SizeOfHeaders();
    for (const TPeSection& s : image.Sections()) {
      if (s.RawSize != 0) firstData = std::min<std::uint64_t>(firstData, s.RawPointer);
    }
    // The new 40-byte header must end before the first section data (or SizeOfHeaders, if that is
    // lower) and inside the file.
    if (header + TPeImage::kSectionHeaderSize > firstData ||
        header + TPeImage::kSectionHeaderSize > file.size()) {
      throw EMalformed("no room for another section header");
    }
    const std::uint64_t address = AlignUp(EndOfAddresses(image), image.SectionAlignment());
    const std::uint64_t pointer = AlignUp(file.size(), image.FileAlignment());
    const std::uint64_t rawSize = AlignUp(size, image.FileAlignment());
    if (address + size > 0xFFFFFFFFu || pointer + rawSize > 0xFFFFFFFFu) {
      throw EMalformed("image too large");
    }
    static const char kName[8] = {'.', 'r', 's', 'r', 'c', '2', 0, 0};
    std::memcpy(file.data() + header, kName, sizeof kName);
    // The sizes, pointers and relocation fields are zeroed before the characteristics are set; the
    // address and size fields are filled in below together with those of a reused section.
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(header) + 8, 32, 0);
    PutU32(file, header + 36, kSectionData | kSectionRead);
    PutU16(file, image.FileHeader() + 2, static_cast<std::uint16_t>(image.Sections().size() + 1));
    placed.HeaderOffset = header;
    placed.VirtualAddress = static_cast<std::uint32_t>(address);
    placed.RawPointer = static_cast<std::uint32_t>(pointer);
    placed.RawSize = static_cast<std::uint32_t>(rawSize);
    file.resize(pointer + rawSize, 0);
    AddToInitializedData(file, image, static_cast<std::int64_t>(rawSize));
  }

  const TByteVector bytes = tree.Write(placed.VirtualAddress);
  // The whole raw area is cleared so that bytes of an old, longer tree do not remain after the new
  // one.
  std::fill_n(file.begin() + placed.RawPointer, placed.RawSize, 0);
  std::copy(bytes.begin(), bytes.end(), file.begin() + placed.RawPointer);
  placed.VirtualSize = static_cast<std::uint32_t>(bytes.size());
  PutU32(file, placed.HeaderOffset + 8, placed.VirtualSize);
  PutU32(file, placed.HeaderOffset + 12, placed.VirtualAddress);
  PutU32(file, placed.HeaderOffset + 16, placed.RawSize);
  PutU32(file, placed.HeaderOffset + 20, placed.RawPointer);
  PutU32(file, image.DirectoryOffset(TPeImage::kResourceDirectory), placed.VirtualAddress);
  PutU32(file, image.DirectoryOffset(TPeImage::kResourceDirectory) + 4, placed.VirtualSize);

  // The image is parsed again so the new section counts when SizeOfImage is computed; the checksum
  // comes last because it covers every other byte.
  const TPeImage after(file);
  PutU32(file, after.SizeOfImageOffset(),
         static_cast<std::uint32_t>(AlignUp(EndOfAddresses(after), after.SectionAlignment())));
  PutU32(file, after.CheckSumOffset(), PeChecksum(file, after.CheckSumOffset()));
  return file;
}

}  // namespace kru
