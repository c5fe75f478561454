/*
 * Serves named entries from either a ZIP held in memory or a project folder, behind one mutex.
 * SetStream parses the central directory once into FEntries and a lower-case name index. FindFile,
 * ReadableSize, OpenReader, KnownDamaged and Extract look names up there, or defer to the
 * TFolderEntries after OpenFolder. Opening either kind calls Close first, so at most one source is
 * active.
 */
#include "shared/archive/zip_archive.h"

#include <array>

#include "shared/strings/text_utils.h"
#include "shared/strings/utf8_path.h"

namespace kru {
namespace {

constexpr std::uint16_t kMethodAes = 99;

void Append(TBytes& target, const std::uint8_t* data, std::size_t n) {
  target.insert(target.end(), data, data + n);
}
void Append(std::string& target, const std::uint8_t* data, std::size_t n) {
  target.append(reinterpret_cast<const char*>(data), n);
}

}  // namespace

TZipArchive::TZipArchive() = default;
TZipArchive::~TZipArchive() {
  // Close takes no lock, so OpenFolder and SetStream can call it while they hold FLock.
  Close();
}

void TZipArchive::Close() {
  FFolder.reset();
  FEntries.clear();
  FIndex.clear();
  FStream.reset();
}

void TZipArchive::SetPassword(std::string password) {
  std::lock_guard lock(FLock);
  FPassword = std::move(password);
}

bool TZipArchive::IsOpen() const {
  std::lock_guard lock(FLock);
  return FStream != nullptr || FFolder != nullptr;
}

void TZipArchive::OpenFolder(const std::string& root,
                             const std::map<std::string, std::string>& extra) {
  std::lock_guard lock(FLock);
  Close();
  FFolder = std::make_unique<TFolderEntries>(PathFromUtf8(root), extra);
}

void TZipArchive::SetStream(std::shared_ptr<const TBytes> s) {
  std::lock_guard lock(FLock);
  Close();
  // Close has already run, so an empty or null stream leaves the archive closed rather than
  // keeping the previous one.
  if (!s || s->empty()) throw EZipError("The archive is empty.");
  // Parsed into locals and stored only afterwards, so a throw here leaves the archive closed and
  // empty.
  std::vector<TZipEntry> entries = ReadZipDirectory(*s);
  std::unordered_map<std::string, int> index;
  index.reserve(entries.size());
  // Names that differ only in ASCII case share one key: "A.txt" then "a.txt" both map to index 0.
  // Indices past INT32_MAX are not indexed, since the index stores int.
  for (std::size_t i = 0; i < entries.size() && i <= INT32_MAX; ++i) {
    index.emplace(AsciiLowerCase(entries[i].Name), static_cast<int>(i));  // the first wins
  }
  FEntries = std::move(entries);
  FStream = std::move(s);
  FIndex = std::move(index);
  // A new checks record for each stream, so results recorded about an earlier archive do not carry
  // over.
  FChecks = std::make_shared<TZipEntryChecks>();
}

int TZipArchive::FindFile(std::string_view name) const {
  std::lock_guard lock(FLock);
  // Folder mode has no entry indices; 0 stands for found.
  if (FFolder) return FFolder->Locate(name) ? 0 : -1;
  auto it = FIndex.find(AsciiLowerCase(name));
  return it == FIndex.end() ? -1 : it->second;
}

// Callers hold FLock. Returns the index only when a stream is open, the name is known and the
// entry is Supported(); in folder mode it always fails.
std::optional<std::size_t> TZipArchive::Readable(std::string_view name) const {
  if (!FStream) return std::nullopt;
  auto it = FIndex.find(AsciiLowerCase(name));
  if (it == FIndex.end()) return std::nullopt;
  const auto i = static_cast<std::size_t>(it->second);
  if (!FEntries[i].Supported()) return std::nullopt;
  return i;
}

std::optional<std::uint64_t> TZipArchive::ReadableSize(std::string_view name) const {
  std::lock_guard lock(FLock);
  if (FFolder) return FFolder->Size(name);
  if (auto i = Readable(name)) return FEntries[*i].Size;
  return std::nullopt;
}

std::unique_ptr<TZipEntryReader> TZipArchive::OpenReader(std::string_view name) const {
  std::lock_guard lock(FLock);
  auto i = Readable(name);
  if (!i) return nullptr;
  // Unlike the reader in Extract, this one is given FChecks.
  return std::make_unique<TZipEntryReader>(FStream, *i, FEntries[*i], FPassword, FChecks);
}

bool TZipArchive::KnownDamaged(std::string_view name) const {
  std::lock_guard lock(FLock);
  auto it = FIndex.find(AsciiLowerCase(name));
  if (it == FIndex.end()) return false;
  // Damaged only when a check was recorded and failed; an entry never checked gives false.
  auto known = FChecks->Known(static_cast<std::uint64_t>(it->second));
  return known && !*known;
}

template <typename Target>
bool TZipArchive::Extract(std::string_view name, Target& target) const {
  std::lock_guard lock(FLock);
  if (FFolder) return FFolder->Read(name, target);
  auto i = Readable(name);
  if (!i) return false;
  // A reader of its own that records nothing: what a read with a wrong password
  // finds says nothing about the entry.
  TZipEntryReader reader(FStream, *i, FEntries[*i], FPassword, nullptr);
  std::array<std::uint8_t, 65536> buffer;
  std::int64_t n;
  // Loops until the reader returns 0 (the end) or a negative count (failure). True only for a
  // clean end; bytes appended before a failure stay in target.
  while ((n = reader.Read(buffer.data(), buffer.size())) > 0)
    Append(target, buffer.data(), static_cast<std::size_t>(n));
  return n == 0;
}

void TZipArchive::ExtractToStream(std::string_view name, TBytes& target) const {
  // Drops the result; callers that need it use TryExtractToStream.
  Extract(name, target);
}

void TZipArchive::ExtractToStream(std::string_view name, std::string& target) const {
  Extract(name, target);
}

bool TZipArchive::TryExtractToStream(std::string_view name, TBytes& target) const {
  return Extract(name, target);
}

bool TZipArchive::TryExtractToStream(std::string_view name, std::string& target) const {
  return Extract(name, target);
}

std::vector<TZipArchive::TEntryInfo> TZipArchive::Entries() const {
  std::lock_guard lock(FLock);
  std::vector<TEntryInfo> result;
  if (FFolder) {
    for (auto& [name, size] : FFolder->List()) result.push_back({std::move(name), size, false});
  }
  for (const TZipEntry& e : FEntries) {
    // An entry is marked protected when it is flagged encrypted or uses method 99; folder entries
    // are never marked.
    result.push_back({e.Name, e.Size, e.Encrypted() || e.Method == kMethodAes});
  }
  return result;
}

}  // namespace kru
