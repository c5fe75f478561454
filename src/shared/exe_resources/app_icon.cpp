#include "shared/exe_resources/app_icon.h"

#include <algorithm>

#include "shared/exe_resources/icon_file.h"

namespace kru {

bool IsAppIconFile(std::span<const std::uint8_t> file) {
  static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() > sizeof kPngSignature &&
      std::equal(std::begin(kPngSignature), std::end(kPngSignature), file.begin())) {
    return true;
  }
  return IsValidIconFile(file) && file.size() >= 6 && file[2] == 1 && file[3] == 0 &&
         (file[4] | file[5]) != 0;
}

}  // namespace kru
