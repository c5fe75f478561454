#include "shared/archive/zip_entry_reader.h"

#include <zip.h>

#include <array>

namespace kru {

std::optional<bool> TZipEntryChecks::Known(std::uint64_t index) const {
  std::lock_guard lock(FLock);
  auto it = FIntact.find(index);
  if (it == FIntact.end()) return std::nullopt;
  return it->second;
}

void TZipEntryChecks::Record(std::uint64_t index, bool intact) {
  std::lock_guard lock(FLock);
  FIntact[index] = intact;
}

TZipEntryReader::TZipEntryReader(std::shared_ptr<const std::vector<std::uint8_t>> archive,
                                 std::uint64_t index, std::uint64_t size, std::string password,
                                 std::shared_ptr<TZipEntryChecks> checks)
    : FArchive(std::move(archive)),
      FIndex(index),
      FSize(size),
      FPassword(std::move(password)),
      FChecks(std::move(checks)) {}

TZipEntryReader::~TZipEntryReader() {
  Close();
}

void TZipEntryReader::Close() {
  if (FFile) zip_fclose(FFile);
  FFile = nullptr;
  if (FZip) zip_discard(FZip);
  FZip = nullptr;
}

void TZipEntryReader::Fail() {
  FFailed = true;
  Close();
  if (FChecks) FChecks->Record(FIndex, false);
}

// Opened on first use, so that the thread that reads pays for the directory.
bool TZipEntryReader::Open() {
  if (FFile) return true;
  if (FFailed || FEnded || !FArchive || FArchive->empty()) return false;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(FArchive->data(), FArchive->size(), 0, &error);
  zip_error_fini(&error);
  if (!source) return false;
  zip_error_init(&error);
  FZip = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!FZip) {
    zip_source_free(source);
    return false;
  }
  FFile =
      zip_fopen_index_encrypted(FZip, FIndex, 0, FPassword.empty() ? nullptr : FPassword.c_str());
  if (!FFile) {
    Fail();
    return false;
  }
  return true;
}

std::int64_t TZipEntryReader::Read(void* buffer, std::size_t n) {
  if (FFailed) return -1;
  if (FEnded || n == 0) return 0;
  if (!Open()) {
    FFailed = true;
    return -1;
  }
  const zip_int64_t got = zip_fread(FFile, buffer, n);
  if (got > 0) {
    FPosition += static_cast<std::uint64_t>(got);
    if (FPosition > FSize) {  // longer than the directory says: not the entry we know
      Fail();
      return -1;
    }
    return got;
  }
  if (got < 0 || FPosition != FSize) {
    Fail();
    return -1;
  }
  // The library checks the checksum at the end of the data and reports a
  // mismatch on closing.
  const bool intact = zip_fclose(FFile) == 0;
  FFile = nullptr;
  if (!intact) {
    Fail();
    return -1;
  }
  Close();
  FEnded = true;
  if (FChecks) FChecks->Record(FIndex, true);
  return 0;
}

bool TZipEntryReader::Skip(std::uint64_t n) {
  std::array<std::uint8_t, 65536> scratch;
  while (n > 0) {
    const std::int64_t got =
        Read(scratch.data(), static_cast<std::size_t>(std::min<std::uint64_t>(n, scratch.size())));
    if (got <= 0) return false;
    n -= static_cast<std::uint64_t>(got);
  }
  return true;
}

bool TZipEntryReader::Verify() {
  if (FFailed) return false;
  if (FEnded) return true;
  if (FChecks) {
    if (auto known = FChecks->Known(FIndex)) return *known;
  }
  std::array<std::uint8_t, 65536> scratch;
  for (;;) {
    const std::int64_t got = Read(scratch.data(), scratch.size());
    if (got < 0) return false;
    if (got == 0) return true;
  }
}

}  // namespace kru
