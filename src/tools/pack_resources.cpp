/*
 * Turns the --icon and --version options either into edits of a copied Windows runtime or into
 * icon bytes for the archive; IsWindowsExecutable chooses which. ApplyToWindowsRuntime reads the
 * whole copy, replaces its icon and rewrites its version texts in memory, then writes the image
 * back. AppIconForArchive instead checks that the icon is an ICO or PNG file and refuses version
 * texts.
 */
#include "tools/pack_resources.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "shared/exe_resources/app_icon.h"
#include "shared/exe_resources/exe_resources.h"

namespace kru {

namespace fs = std::filesystem;

namespace {

// Joins kVersionKeys with ", " for the error message.
std::string KeyList() {
  std::string keys;
  for (std::string_view key : kVersionKeys) keys += (keys.empty() ? "" : ", ") + std::string(key);
  return keys;
}

// The four-iterator equal also demands equal lengths, so a key that merely begins like a known one
// does not match.
bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The size is checked before reading, so an oversized file is refused without loading it;
// UINT64_MAX means no limit.
std::string ReadBytes(const fs::path& path, std::uint64_t limit) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) throw EPackResourceError("Cannot read \"" + path.string() + "\".");
  if (size > limit) throw EPackResourceError("Icon file is too large");
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) throw EPackResourceError("Cannot read \"" + path.string() + "\".");
  return bytes;
}

std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

TVersionText ParseVersionOption(const std::string& option) {
  const auto equals = option.find('=');
  // Without "=", substr takes the whole option, which is then refused below.
  const std::string key = option.substr(0, equals);
  const auto known = std::find_if(std::begin(kVersionKeys), std::end(kVersionKeys),
                                  [&](std::string_view k) { return SameLetters(k, key); });
  if (equals == std::string::npos || known == std::end(kVersionKeys)) {
    throw EPackResourceError("--version takes KEY=VALUE with KEY one of " + KeyList() + "; got \"" +
                             option + "\".");
  }
  // The key is returned in the table's own spelling, whatever case was typed; the value is
  // everything after the first "=" and may be empty.
  return {std::string(*known), option.substr(equals + 1)};
}

bool IsWindowsExecutable(const fs::path& runtime) {
  std::ifstream in(runtime, std::ios::binary);
  char magic[2] = {};
  // A file shorter than two bytes makes read fail and counts as no Windows executable.
  return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

void ApplyToWindowsRuntime(const fs::path& exeCopy, const TPackResources& resources) {
  const std::string original = ReadBytes(exeCopy, UINT64_MAX);
  TByteVector image(original.begin(), original.end());
  if (resources.Icon) {
    const std::string ico = ReadBytes(*resources.Icon, kMaxIconFileSize);
    try {
      image = ChangeExeIconInImage(image, AsBytes(ico));
    } catch (const EExeResourceError& e) {
      throw EPackResourceError("Cannot give the runtime the icon \"" + resources.Icon->string() +
                               "\": " + e.what());
    }
  }
  if (!resources.Versions.empty()) {
    // An empty result means the image has no version texts to rewrite.
    auto edited = UpdateExeInfoInImage(image, resources.Versions);
    if (!edited) {
      throw EPackResourceError(
          "The runtime has no version information whose texts --version could rewrite.");
    }
    image = std::move(*edited);
  }
  // The copy is truncated and rewritten in place; flushing before the check makes a failed write
  // show in the stream state.
  std::ofstream out(exeCopy, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  out.flush();
  if (!out) throw EPackResourceError("Cannot write \"" + exeCopy.string() + "\".");
}

std::string AppIconForArchive(const TPackResources& resources) {
  if (!resources.Versions.empty()) {
    throw EPackResourceError(
        "--version rewrites the version resource of a Windows runtime; this runtime has none.");
  }
  if (!resources.Icon) return {};
  std::string bytes = ReadBytes(*resources.Icon, kMaxIconFileSize);
  if (!IsAppIconFile(AsBytes(bytes))) {
    throw EPackResourceError("The icon \"" + resources.Icon->string() +
                             "\" is neither an ICO nor a PNG file.");
  }
  return bytes;
}

}  // namespace kru
