/*
 * Finds a file Kestrune ships: beside the packer first, then in lib/kestrune of its prefix; an
 * error from exists counts as absent.
 */
#include "tools/install_layout.h"

namespace kru {

std::filesystem::path ShippedFile(const std::filesystem::path& selfDir, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path beside = selfDir / name;
  std::error_code ec;
  if (fs::exists(beside, ec)) return beside;
  const fs::path installed = selfDir.parent_path() / kInstalledFilesFolder / name;
  if (fs::exists(installed, ec)) return installed;
  return beside;
}

}  // namespace kru
