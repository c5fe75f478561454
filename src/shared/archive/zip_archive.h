#pragma once
// Read-only access to the application archive, held entirely in memory.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared/archive/folder_entries.h"
#include "shared/archive/zip_directory.h"
#include "shared/archive/zip_entry_reader.h"

namespace kru {

using TBytes = std::vector<std::uint8_t>;

class TZipArchive {
 public:
  TZipArchive();
  ~TZipArchive();
  TZipArchive(const TZipArchive&) = delete;
  TZipArchive& operator=(const TZipArchive&) = delete;

  // Every later extraction decrypts with this password.
  void SetPassword(std::string password);
  // Opens the archive held by `s` (kept for the life of this object) and reads
  // its central directory once. Throws EZipError when the content is no ZIP
  // archive or its directory is damaged.
  void SetStream(std::shared_ptr<const TBytes> s);
  bool IsOpen() const;
  // Serves the entries from a project folder instead (see TFolderEntries): every read
  // below then goes to the files, which may change while the archive is open. Entries
  // are never streamed in pieces (OpenReader gives nothing) and carry no checksum.
  void OpenFolder(const std::string& root, const std::map<std::string, std::string>& extra = {});
  bool IsFolder() const { return FFolder != nullptr; }

  // Index of the entry of that name, or -1. ASCII letters are compared
  // without regard to case.
  int FindFile(std::string_view name) const;

  // Appends the decrypted content of the named entry to `target`. A missing
  // entry or a failure while extracting raises nothing; whatever was written
  // before the failure stays.
  void ExtractToStream(std::string_view name, TBytes& target) const;
  void ExtractToStream(std::string_view name, std::string& target) const;
  // The same, telling whether the whole entry came out intact (its checksum matched).
  bool TryExtractToStream(std::string_view name, TBytes& target) const;
  bool TryExtractToStream(std::string_view name, std::string& target) const;

  // Plain size of the named entry, when it exists and its method and cipher
  // can be read.
  std::optional<std::uint64_t> ReadableSize(std::string_view name) const;
  // A reader of the named entry with a handle of its own, for reading in
  // pieces on any one thread; null when ReadableSize gives nothing.
  std::unique_ptr<TZipEntryReader> OpenReader(std::string_view name) const;
  // True when an earlier full read found the entry damaged.
  bool KnownDamaged(std::string_view name) const;

  struct TEntryInfo {
    std::string Name;
    std::uint64_t Size;
    bool Encrypted;
  };
  std::vector<TEntryInfo> Entries() const;

 private:
  // The entry's index under FLock, when its method and cipher can be read.
  std::optional<std::size_t> Readable(std::string_view name) const;
  template <typename Target>
  bool Extract(std::string_view name, Target& target) const;
  void Close();

  std::unique_ptr<TFolderEntries> FFolder;
  std::string FPassword;
  std::shared_ptr<const TBytes> FStream;
  std::vector<TZipEntry> FEntries;
  std::unordered_map<std::string, int> FIndex;  // lower-case name -> entry index
  std::shared_ptr<TZipEntryChecks> FChecks = std::make_shared<TZipEntryChecks>();
  mutable std::mutex FLock;
};

}  // namespace kru
