#pragma once
// A project folder read as if it were the application archive: entry names are paths
// below the folder ("app/index.html", "kru.ini"), found without regard to the case of
// ASCII letters, plus a few named files kept elsewhere (the engine library). Used by
// `kestrune run`, which serves a project without packing it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kru {

class TFolderEntries {
 public:
  // `extra` maps entry names to files anywhere on disk.
  TFolderEntries(std::filesystem::path root, const std::map<std::string, std::string>& extra);

  // The file an entry name stands for: a regular file inside the folder (links followed,
  // but never out of it), or one of the extra files. Names with "." or ".." segments,
  // empty segments or NUL characters name nothing.
  std::optional<std::filesystem::path> Locate(std::string_view name) const;

  // Appends the whole file; false when the entry does not exist or cannot be read.
  template <typename Target>
  bool Read(std::string_view name, Target& target) const;

  std::optional<std::uint64_t> Size(std::string_view name) const;

  // Every regular file below the folder, as entry names, then the extra entries.
  std::vector<std::pair<std::string, std::uint64_t>> List() const;

 private:
  std::filesystem::path FRoot;
  std::filesystem::path FCanonicalRoot;
  std::map<std::string, std::filesystem::path> FExtra;  // lower-case name -> file
};

}  // namespace kru
