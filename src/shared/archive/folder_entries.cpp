/*
 * Maps archive-style entry names onto files in a project folder. Locate walks a name one "/"
 * segment at a time, matching each segment exactly or else ignoring ASCII case. It then accepts
 * only a regular file whose resolved path lies under the canonical root; extra entries skip the
 * walk. Read and Size both go through Locate, and List keeps only the folder files that Locate
 * accepts, so all three see the same set.
 */
#include "shared/archive/folder_entries.h"

#include <fstream>
#include <iterator>

#include "shared/archive/zip_archive.h"
#include "shared/strings/text_utils.h"
#include "shared/strings/utf8_path.h"

namespace kru {

namespace fs = std::filesystem;

namespace {

// Compared in the generic form, whose separator is "/" on every system.
bool IsInside(const fs::path& file, const fs::path& root) {
  const std::string f = file.generic_string();
  const std::string r = root.generic_string();
  // Requiring '/' after the prefix keeps "/proj2/a" from counting as inside "/proj"; the root does
  // not count as inside itself.
  return f.size() > r.size() && f.compare(0, r.size(), r) == 0 && f[r.size()] == '/';
}

// The child of `folder` named `segment`, the exact name first, else one that differs only
// in the case of ASCII letters.
std::optional<fs::path> Child(const fs::path& folder, const std::string& segment) {
  std::error_code error;
  const fs::path exact = folder / PathFromUtf8(segment);
  // An exact hit avoids scanning the folder. Otherwise the first entry, in the directory
  // iterator's order, whose name matches ignoring ASCII case wins.
  if (fs::exists(exact, error)) return exact;
  const std::string wanted = AsciiLowerCase(segment);
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (AsciiLowerCase(Utf8FromPath(it->path().filename())) == wanted) return it->path();
  }
  return std::nullopt;
}

}  // namespace

TFolderEntries::TFolderEntries(fs::path root, const std::map<std::string, std::string>& extra)
    : FRoot(std::move(root)) {
  std::error_code error;
  FCanonicalRoot = fs::canonical(FRoot, error);
  // When the root cannot be resolved, the path as given is used for the containment check.
  if (error) FCanonicalRoot = FRoot;
  for (const auto& [name, file] : extra) FExtra[AsciiLowerCase(name)] = PathFromUtf8(file);
}

std::optional<fs::path> TFolderEntries::Locate(std::string_view name) const {
  // Extras are looked up before any name validation, so an extra's name need not be a valid path.
  if (const auto it = FExtra.find(AsciiLowerCase(name)); it != FExtra.end()) return it->second;
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  fs::path current = FRoot;
  std::size_t start = 0;
  // `<=` lets the segment after the last '/' be walked: "app/index.html" gives "app", then
  // "index.html", and start ends at 15, past the size of 14. A trailing '/' yields an empty
  // segment, which fails.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string segment(name.substr(start, end - start));
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    const auto child = Child(current, segment);
    if (!child) return std::nullopt;
    current = *child;
    start = end + 1;
  }
  std::error_code error;
  if (!fs::is_regular_file(current, error)) return std::nullopt;
  // A link may point anywhere; what it leads to must still be part of the project.
  const fs::path real = fs::canonical(current, error);
  // Compared with the canonical root because canonical() resolves links on both sides.
  if (error || !IsInside(real, FCanonicalRoot)) return std::nullopt;
  return current;
}

template <typename Target>
bool TFolderEntries::Read(std::string_view name, Target& target) const {
  const auto file = Locate(name);
  if (!file) return false;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return false;
  const std::size_t before = target.size();
  // Appends after whatever target already holds. A failed read cuts target back to its old size,
  // so a false result leaves it unchanged.
  target.insert(target.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    target.resize(before);
    return false;
  }
  return true;
}

// Only std::string and TBytes are instantiated as targets.
template bool TFolderEntries::Read(std::string_view, std::string&) const;
template bool TFolderEntries::Read(std::string_view, TBytes&) const;

std::optional<std::uint64_t> TFolderEntries::Size(std::string_view name) const {
  const auto file = Locate(name);
  if (!file) return std::nullopt;
  std::error_code error;
  const auto size = fs::file_size(*file, error);
  if (error) return std::nullopt;
  return size;
}

std::vector<std::pair<std::string, std::uint64_t>> TFolderEntries::List() const {
  std::vector<std::pair<std::string, std::uint64_t>> result;
  std::error_code error;
  for (fs::recursive_directory_iterator it(FRoot, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code fileError;
    if (!it->is_regular_file(fileError)) continue;
    const std::string name = fs::relative(it->path(), FRoot, fileError).generic_string();
    // Links that lead out of the root fail Locate and are left out. A size that cannot be read
    // comes back as std::uintmax_t(-1).
    if (!fileError && Locate(name)) result.emplace_back(name, it->file_size(fileError));
  }
  for (const auto& [name, file] : FExtra) {
    std::error_code sizeError;
    // Extras are listed under their lower-case names.
    result.emplace_back(name, fs::file_size(file, sizeError));
  }
  return result;
}

}  // namespace kru
