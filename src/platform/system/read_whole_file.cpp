// Built for every system: it needs only the system's own TNativeFile.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/system/native_file.h"

namespace kru {

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& content) {
  TNativeFile file(path, TNativeFile::TMode::Read);
  if (!file.IsOpen()) return false;
  std::uint8_t buffer[65536];
  for (;;) {
    const std::int64_t n = file.Read(buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) return false;
    content.insert(content.end(), buffer, buffer + n);
  }
}

}  // namespace kru
