#include "shared/exe_resources/icon_file.h"

#include <algorithm>

#include "shared/exe_resources/byte_view.h"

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
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t entry = kHeaderSize + kEntrySize * i;
    const std::uint64_t size = view.U32(entry + 8);
    const std::uint64_t offset = view.U32(entry + 12);
    if (offset + size > 0xFFFFFFFFu || offset + size > view.Size()) return false;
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
