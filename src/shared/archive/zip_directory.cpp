#include "shared/archive/zip_directory.h"

#include <algorithm>
#include <optional>

#include "shared/bytes/byte_view.h"

namespace kru {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kEnd64Signature = 0x06064B50;
constexpr std::uint32_t kLocator64Signature = 0x07064B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocator64Size = 20;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint64_t kEncryptionHeaderSize = 12;
// Deflate cannot expand a byte into more than about 1032 (258 bytes for two bits
// at best); a larger declared size is a lie that would only cost memory.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

const char* const kNotZip = "Not a valid archive: Not a zip archive";
const char* const kInconsistent = "Not a valid archive: Zip archive inconsistent";

struct TDirectory {
  std::uint64_t Count;
  std::uint64_t Offset;
  std::uint64_t Size;
};

// The 64-bit end record, when the locator before the end record points at one.
// `limit` becomes its start: the directory lies before it.
std::optional<TDirectory> ReadEnd64(const TByteView& v, std::uint64_t end, std::uint64_t& limit) {
  if (end < kLocator64Size) return std::nullopt;
  const std::uint64_t locator = end - kLocator64Size;
  if (v.U32(locator) != kLocator64Signature) return std::nullopt;
  const std::uint64_t at = v.U64(locator + 8);
  if (locator < kEnd64Size || at > locator - kEnd64Size || v.U32(at) != kEnd64Signature) {
    throw EZipError(kInconsistent);
  }
  limit = at;
  return TDirectory{v.U64(at + 32), v.U64(at + 48), v.U64(at + 40)};
}

// Reads the sizes and offset that the central entry leaves to its ZIP64 extra field.
bool ReadExtra64(const TByteView& v, std::uint64_t extra, std::uint16_t length, TZipEntry& e,
                 bool bigSize, bool bigPacked, bool bigOffset) {
  if (!bigSize && !bigPacked && !bigOffset) return true;
  for (std::uint64_t at = extra; at + 4 <= extra + length;) {
    const std::uint16_t id = v.U16(at), size = v.U16(at + 2);
    at += 4;
    if (size > extra + length - at) return false;
    if (id == 0x0001) {
      std::uint64_t field = at;
      const std::uint64_t end = at + size;
      for (auto [big, target] : {std::pair{bigSize, &e.Size}, std::pair{bigPacked, &e.PackedSize},
                                 std::pair{bigOffset, &e.HeaderOffset}}) {
        if (!big) continue;
        if (field + 8 > end) return false;
        *target = v.U64(field);
        field += 8;
      }
      return true;
    }
    at += size;
  }
  return false;
}

std::vector<TZipEntry> ReadEntries(const TByteView& v, const TDirectory& d) {
  std::vector<TZipEntry> entries;
  // Every entry takes at least its fixed part, so the count is checked before
  // anything is allocated for it.
  if (d.Count > d.Size / kCentralSize) throw EZipError(kInconsistent);
  entries.reserve(static_cast<std::size_t>(d.Count));
  std::uint64_t at = d.Offset;
  const std::uint64_t end = d.Offset + d.Size;
  for (std::uint64_t i = 0; i < d.Count; ++i) {
    if (at > end || end - at < kCentralSize || v.U32(at) != kCentralSignature) {
      throw EZipError(kInconsistent);
    }
    const std::uint16_t nameLength = v.U16(at + 28), extraLength = v.U16(at + 30),
                        commentLength = v.U16(at + 32);
    const std::uint64_t total = kCentralSize + nameLength + extraLength + commentLength;
    if (end - at < total) throw EZipError(kInconsistent);
    TZipEntry e;
    e.Flags = v.U16(at + 8);
    e.Method = v.U16(at + 10);
    e.DosTime = v.U16(at + 12);
    e.Crc = v.U32(at + 16);
    e.PackedSize = v.U32(at + 20);
    e.Size = v.U32(at + 24);
    e.HeaderOffset = v.U32(at + 42);
    const auto name = v.Bytes(at + kCentralSize, nameLength);
    e.Name.assign(name.begin(), name.end());
    if (!ReadExtra64(v, at + kCentralSize + nameLength, extraLength, e, e.Size == 0xFFFFFFFFu,
                     e.PackedSize == 0xFFFFFFFFu, e.HeaderOffset == 0xFFFFFFFFu)) {
      throw EZipError(kInconsistent);
    }
    entries.push_back(std::move(e));
    at += total;
  }
  return entries;
}

// Finds each entry's data and checks that it lies before the directory, apart
// from every other entry, and that its sizes can belong together.
void LocateData(const TByteView& v, std::uint64_t directory, std::vector<TZipEntry>& entries) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;  // [start, end) -> entry index
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    TZipEntry& e = entries[i];
    const std::uint64_t h = e.HeaderOffset;
    if (!v.Holds(h, kLocalSize) || h + kLocalSize > directory || v.U32(h) != kLocalSignature) {
      continue;
    }
    const std::uint64_t data = h + kLocalSize + v.U16(h + 26) + v.U16(h + 28);
    if (data > directory || e.PackedSize > directory - data) continue;
    const std::uint64_t overhead = e.Encrypted() ? kEncryptionHeaderSize : 0;
    if (e.PackedSize < overhead) continue;
    const std::uint64_t packed = e.PackedSize - overhead;
    if (e.Method == kMethodStored && packed != e.Size) continue;
    if (e.Method == kMethodDeflated && e.Size / kMaxDeflateRatio > packed) continue;
    e.DataOffset = data;
    e.Intact = true;
    order.push_back(i);
  }
  // Entries whose spans overlap share bytes: neither is trusted.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return entries[a].HeaderOffset < entries[b].HeaderOffset;
  });
  std::uint64_t reach = 0;
  std::size_t last = SIZE_MAX;
  for (std::size_t i : order) {
    TZipEntry& e = entries[i];
    if (last != SIZE_MAX && e.HeaderOffset < reach) {
      e.Intact = false;
      entries[last].Intact = false;
    }
    const std::uint64_t end = e.DataOffset + e.PackedSize;
    if (last == SIZE_MAX || end > reach) {
      reach = end;
      last = i;
    }
  }
}

std::vector<TZipEntry> ReadDirectory(const TByteView& v) {
  if (v.Size() < kEndSize) throw EZipError(kNotZip);
  // The end record sits before a comment of at most 64 KiB; the last one whose
  // comment ends with the buffer wins, then any other.
  const std::uint64_t lowest = v.Size() > kEndSize + 0xFFFF ? v.Size() - kEndSize - 0xFFFF : 0;
  std::optional<std::uint64_t> found, exact;
  for (std::uint64_t at = v.Size() - kEndSize + 1; at-- > lowest;) {
    if (v.U32(at) != kEndSignature) continue;
    if (at + kEndSize + v.U16(at + 20) == v.Size()) {
      exact = at;
      break;
    }
    if (!found) found = at;
  }
  if (exact) found = exact;
  if (!found) throw EZipError(kNotZip);
  const std::uint64_t end = *found;
  if (v.U16(end + 4) != 0 || v.U16(end + 6) != 0 || v.U16(end + 8) != v.U16(end + 10)) {
    throw EZipError("Not a valid archive: Multi-disk zip archives not supported");
  }
  TDirectory d{v.U16(end + 10), v.U32(end + 16), v.U32(end + 12)};
  std::uint64_t limit = end;  // the directory ends before the end records
  if (d.Count == 0xFFFF || d.Offset == 0xFFFFFFFFu || d.Size == 0xFFFFFFFFu) {
    if (auto d64 = ReadEnd64(v, end, limit)) d = *d64;
  }
  if (d.Offset > limit || d.Size > limit - d.Offset) throw EZipError(kInconsistent);
  std::vector<TZipEntry> entries = ReadEntries(v, d);
  LocateData(v, d.Offset, entries);
  return entries;
}

}  // namespace

bool TZipEntry::Encrypted() const {
  return (Flags & kFlagEncrypted) != 0;
}

bool TZipEntry::Supported() const {
  return (Method == kMethodStored || Method == kMethodDeflated) &&
         (Flags & kFlagStrongEncryption) == 0;
}

std::vector<TZipEntry> ReadZipDirectory(std::span<const std::uint8_t> data) {
  // Every read is checked: one that the checks of the directory missed ends here.
  try {
    return ReadDirectory(TByteView(data));
  } catch (const EMalformed&) {
    throw EZipError(kInconsistent);
  }
}

}  // namespace kru
