#pragma once
// Where Kestrune's own files lie: beside the packer in a build folder, or in lib/kestrune
// of the prefix an installed packer lies in (PREFIX/bin/kestrune).

#include <filesystem>
#include <string>

namespace kru {

// Folder, relative to the prefix, that `make install` puts the runtime and the engine
// library into.
inline constexpr const char* kInstalledFilesFolder = "lib/kestrune";

// The file `name` for a packer in `selfDir`: `selfDir`/name when it exists, else
// `selfDir`/../lib/kestrune/name when that exists, else `selfDir`/name (for the message).
std::filesystem::path ShippedFile(const std::filesystem::path& selfDir, const std::string& name);

}  // namespace kru
