#pragma once
// `kestrune pack --icon FILE --version KEY=VALUE`: the application's icon and version texts.
// A Windows runtime gets them as its own resources before the archive is appended; any other
// runtime carries the icon in the archive, where it shows as the window icon.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/exe_resources/version_block.h"

namespace kru {

class EPackResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TPackResources {
  std::optional<std::filesystem::path> Icon;
  std::vector<TVersionText> Versions;
  bool Any() const { return Icon.has_value() || !Versions.empty(); }
};

// "KEY=VALUE" with one of the eleven keys (letter case of the key is free). Throws
// EPackResourceError naming the keys.
TVersionText ParseVersionOption(const std::string& option);

// True when the file begins like a Windows executable.
bool IsWindowsExecutable(const std::filesystem::path& runtime);

// Rewrites the file `exeCopy` (a copy of a Windows runtime) with the icon and version texts.
void ApplyToWindowsRuntime(const std::filesystem::path& exeCopy, const TPackResources& resources);

// The bytes of the icon to store in the archive for a runtime that is not a Windows
// executable; throws EPackResourceError for --version and for a file neither ICO nor PNG.
std::string AppIconForArchive(const TPackResources& resources);

}  // namespace kru
