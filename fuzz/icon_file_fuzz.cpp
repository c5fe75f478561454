// Icon files from outside: the validity check, the image reader and the split into single
// images must never read past the file, and every image they hand out must lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared/exe_resources/app_icon.h"
#include "shared/exe_resources/icon_file.h"

namespace {

// Little-endian encoding of the low 'bytes' bytes of value; Le(0x0102, 2) gives "\x02\x01".
std::string Le(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// Builds an icon file: a six-byte header with the image count, one sixteen-byte entry per image
// giving its size and offset, then the images in order; for images of 40 and 3 bytes the offsets
// come out as 38 and 78.
std::string Ico(const std::vector<std::string>& images) {
  std::string out = Le(0, 2) + Le(1, 2) + Le(static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const std::string& image : images) {
    out += Le(16, 1) + Le(16, 1) + Le(0, 2) + Le(1, 2) + Le(32, 2) +
           Le(static_cast<std::uint32_t>(image.size()), 4) + Le(offset, 4);
    offset += static_cast<std::uint32_t>(image.size());
  }
  for (const std::string& image : images) out += image;
  return out;
}

}  // namespace

void KruFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(Ico({}));
  seeds.push_back(Ico({"\x89PNG\r\n\x1a\n-not-really-a-png"}));
  seeds.push_back(Ico({std::string(40, 'b'), std::string(3, 'c')}));
  seeds.push_back("\x89PNG\r\n\x1a\nrest");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const std::uint8_t* end = data + size;
  if (kru::IsValidIconFile(file)) {
    // Images are read only once the file passes the check, and each returned span must point into
    // the input itself.
    for (const kru::TIconImage& image : kru::ReadIconImages(file)) {
      if (image.Bytes.data() < data || image.Bytes.data() + image.Bytes.size() > end) std::abort();
    }
  }
  std::size_t total = 0;
  for (const auto& image : kru::AppIconImages(file)) total += image.size();
  // Bounds what AppIconImages returns whether or not the file passed the check; by the formula,
  // 100 input bytes allow 254 output bytes and an empty input 22.
  if (total > size + 22 * (size / 16 + 1)) std::abort();
  return 0;
}
