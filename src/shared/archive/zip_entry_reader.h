#pragma once
// Reads one entry of an archive held in memory, in pieces, with a state of its
// own: a reader may run on a worker thread while the archive object serves
// other requests.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shared/archive/zip_directory.h"

namespace kru {

// What earlier readers learned about entries read to their end: intact (the
// checksum matched) or damaged. Shared by the archive and all its readers.
class TZipEntryChecks {
 public:
  std::optional<bool> Known(std::uint64_t index) const;
  void Record(std::uint64_t index, bool intact);

 private:
  mutable std::mutex FLock;
  std::map<std::uint64_t, bool> FIntact;
};

class TZipEntryReader {
 public:
  // `checks` may be null: nothing is then recorded or asked.
  TZipEntryReader(std::shared_ptr<const std::vector<std::uint8_t>> archive, std::uint64_t index,
                  TZipEntry entry, std::string password, std::shared_ptr<TZipEntryChecks> checks);
  ~TZipEntryReader();
  TZipEntryReader(const TZipEntryReader&) = delete;
  TZipEntryReader& operator=(const TZipEntryReader&) = delete;

  std::uint64_t Size() const { return FEntry.Size; }
  std::uint64_t Position() const { return FPosition; }

  // Reads up to n bytes of plain content. Returns the count, 0 at the end
  // (only once the checksum has matched), -1 on any failure: wrong password,
  // damaged data, checksum mismatch. After a failure every call fails.
  std::int64_t Read(void* buffer, std::size_t n);
  // Moves forward by n bytes; the cipher and the decompressor allow no jump,
  // so the bytes are read and dropped.
  bool Skip(std::uint64_t n);
  // Reads what is left and tells whether the entry is intact. Asks no data
  // when an earlier reader has already checked this entry to its end. Gives
  // up, answering false, once `abandoned` (when given) says so.
  bool Verify(const std::function<bool()>& abandoned = {});

 private:
  class TDecoder;
  bool Open();
  void Fail();

  std::shared_ptr<const std::vector<std::uint8_t>> FArchive;
  std::uint64_t FIndex;
  TZipEntry FEntry;
  std::string FPassword;
  std::shared_ptr<TZipEntryChecks> FChecks;
  std::unique_ptr<TDecoder> FDecoder;
  std::uint32_t FCrc = 0;
  std::uint64_t FPosition = 0;
  bool FFailed = false;
  bool FEnded = false;
};

}  // namespace kru
