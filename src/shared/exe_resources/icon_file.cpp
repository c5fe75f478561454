/*
 * Checks and splits an ICO file. IsValidIconFile walks the directory and rejects any entry that
 * would read past the file or share bytes with another entry. ReadIconImages runs that check
 * first, then returns for each entry its 12 header bytes and a span into the caller's buffer, so
 * the result is valid only while that buffer is.
 */
#include "shared/exe_resources/icon_file.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "shared/bytes/byte_view.h"

namespace kru {

namespace {
constexpr std::uint64_t kHeaderSize = 6;
constexpr std::uint64_t kEntrySize = 16;
}  // namespace

bool IsValidIconFile(std::span<const std::uint8_t> file) {
  const TByteView view(file);
  if (view.Size() < kHeaderSize) return false;
  if (file[0] == 'M' && file[1] == 'Z') return false;
  const std::uint64_t count = view.U16(4);
  if (view.Size() < kHeaderSize + kEntrySize * count) return false;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;  // [offset, end) of each image
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t entry = kHeaderSize + kEntrySize * i;
    const std::uint64_t size = view.U32(entry + 8);
    const std::uint64_t offset = view.U32(entry + 12);
    // The sums are taken in 64 bits, so an offset near 4 GiB plus a size cannot wrap around and
    // pass the test.
    if (offset + size > 0xFFFFFFFFu || offset + size > view.Size()) return false;
    if (size > 0) ranges.emplace_back(offset, offset + size);
  }
  // Entries that share bytes would hand the same bytes out again per entry: a small file could
  // then ask for many times its size.
  std::sort(ranges.begin(), ranges.end());
  // The ranges are sorted by start and empty images are left out, so each range ends after it
  // starts, and any overlap shows up between neighbours: [0,10) and [5,8) fail because 5 < 10.
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].first < ranges[i - 1].second) return false;
  }
  return true;
}

std::vector<TIconImage> ReadIconImages(std::span<const std::uint8_t> file) {
  if (!IsValidIconFile(file)) throw EMalformed("not an icon file");
  const TByteView view(file);
  const std::uint16_t count = view.U16(4);
  std::vector<TIconImage> images(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint64_t entry = kHeaderSize + kEntrySize * i;
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(entry), 12, images[i].Header.begin());
    images[i].Bytes = view.Bytes(view.U32(entry + 12), view.U32(entry + 8));
  }
  return images;
}

}  // namespace kru
