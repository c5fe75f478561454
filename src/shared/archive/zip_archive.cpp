#include "shared/archive/zip_archive.h"

#include <zip.h>

#include <array>

#include "shared/strings/text_utils.h"

namespace kru {
namespace {

void Append(TBytes& target, const std::uint8_t* data, std::size_t n) {
  target.insert(target.end(), data, data + n);
}
void Append(std::string& target, const std::uint8_t* data, std::size_t n) {
  target.append(reinterpret_cast<const char*>(data), n);
}

}  // namespace

TZipArchive::TZipArchive() = default;
TZipArchive::~TZipArchive() {
  Close();
}

void TZipArchive::Close() {
  if (FZip) zip_discard(FZip);
  FZip = nullptr;
  FFolder.reset();
  FIndex.clear();
  FStream.reset();
}

void TZipArchive::SetPassword(std::string password) {
  std::lock_guard lock(FLock);
  FPassword = std::move(password);
}

bool TZipArchive::IsOpen() const {
  std::lock_guard lock(FLock);
  return FZip != nullptr || FFolder != nullptr;
}

void TZipArchive::OpenFolder(const std::string& root,
                             const std::map<std::string, std::string>& extra) {
  std::lock_guard lock(FLock);
  Close();
  FFolder = std::make_unique<TFolderEntries>(root, extra);
}

void TZipArchive::SetStream(std::shared_ptr<const TBytes> s) {
  std::lock_guard lock(FLock);
  Close();
  if (!s || s->empty()) throw EZipError("The archive is empty.");

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(s->data(), s->size(), 0, &error);
  if (!source) {
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw EZipError("Cannot read the archive: " + message);
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive) {
    zip_source_free(source);
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw EZipError("Not a valid archive: " + message);
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::unordered_map<std::string, int> index;
  index.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (zip_int64_t i = 0; i < count && i <= INT32_MAX; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) continue;
    index.emplace(AsciiLowerCase(name), static_cast<int>(i));  // the first of equal names wins
  }
  FZip = archive;
  FStream = std::move(s);
  FIndex = std::move(index);
  FChecks = std::make_shared<TZipEntryChecks>();
}

int TZipArchive::FindFile(std::string_view name) const {
  std::lock_guard lock(FLock);
  if (FFolder) return FFolder->Locate(name) ? 0 : -1;
  auto it = FIndex.find(AsciiLowerCase(name));
  return it == FIndex.end() ? -1 : it->second;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> TZipArchive::Readable(
    std::string_view name) const {
  if (!FZip) return std::nullopt;
  auto it = FIndex.find(AsciiLowerCase(name));
  if (it == FIndex.end()) return std::nullopt;
  // libzip leaks when asked to open an entry whose method it lacks; ask first.
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(FZip, static_cast<zip_uint64_t>(it->second), 0, &st) != 0) return std::nullopt;
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
      !zip_encryption_method_supported(st.encryption_method, 0)) {
    return std::nullopt;
  }
  if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) {
    return std::nullopt;
  }
  if (!(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
  return std::pair<std::uint64_t, std::uint64_t>(static_cast<std::uint64_t>(it->second), st.size);
}

std::optional<std::uint64_t> TZipArchive::ReadableSize(std::string_view name) const {
  std::lock_guard lock(FLock);
  if (FFolder) return FFolder->Size(name);
  if (auto entry = Readable(name)) return entry->second;
  return std::nullopt;
}

std::unique_ptr<TZipEntryReader> TZipArchive::OpenReader(std::string_view name) const {
  std::lock_guard lock(FLock);
  auto entry = Readable(name);
  if (!entry) return nullptr;
  return std::make_unique<TZipEntryReader>(FStream, entry->first, entry->second, FPassword,
                                           FChecks);
}

bool TZipArchive::KnownDamaged(std::string_view name) const {
  std::lock_guard lock(FLock);
  auto it = FIndex.find(AsciiLowerCase(name));
  if (it == FIndex.end()) return false;
  auto known = FChecks->Known(static_cast<std::uint64_t>(it->second));
  return known && !*known;
}

template <typename Target>
bool TZipArchive::Extract(std::string_view name, Target& target) const {
  std::lock_guard lock(FLock);
  if (FFolder) return FFolder->Read(name, target);
  auto entry = Readable(name);
  if (!entry) return false;
  zip_file_t* file = zip_fopen_index_encrypted(FZip, entry->first, 0,
                                               FPassword.empty() ? nullptr : FPassword.c_str());
  if (!file) return false;
  std::array<std::uint8_t, 65536> buffer;
  zip_int64_t n;
  // Ends at the end of the data (0) or at a failure (-1: wrong password, bad CRC, damage).
  while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0)
    Append(target, buffer.data(), static_cast<std::size_t>(n));
  // libzip checks the CRC at the end of the data and reports a mismatch on closing.
  const bool intact = n == 0 && zip_fclose(file) == 0;
  if (n != 0) zip_fclose(file);
  return intact;
}

void TZipArchive::ExtractToStream(std::string_view name, TBytes& target) const {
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
  if (!FZip) return result;
  const zip_int64_t count = zip_get_num_entries(FZip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(FZip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) continue;
    TEntryInfo info{st.name ? st.name : "", (st.valid & ZIP_STAT_SIZE) ? st.size : 0,
                    (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE};
    result.push_back(std::move(info));
  }
  return result;
}

}  // namespace kru
