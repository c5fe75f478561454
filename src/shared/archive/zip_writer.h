#pragma once
// Writes the application archive: every entry stored (method 0) and
// encrypted with the traditional PKWARE scheme under one password, with a
// data descriptor behind its data, "/" as separator and no comment.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kru {

class EZipWriteError : public std::runtime_error {
  using runtime_error::runtime_error;
};

// The most content one entry can hold, and the most one archive can hold in all.
inline constexpr std::uint64_t kMaxZipEntrySize = 0xFFFFFFFFu - 12;
inline constexpr std::uint64_t kMaxZipArchiveSize = 0xFFFFFFFFu;

class TZipWriter {
 public:
  // Creates (or empties) the file `path`.
  TZipWriter(const std::filesystem::path& path, std::string password);
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // Called with the number of content bytes written since the last call.
  std::function<void(std::uint64_t bytes)> OnBytesWritten;

  void AddFile(std::string_view entryName, const std::filesystem::path& source);
  void AddBytes(std::string_view entryName, std::span<const std::uint8_t> data);
  void AddBytes(std::string_view entryName, std::string_view data);
  // Writes the central directory and closes the file. Nothing can be added after.
  void Finish();

 private:
  struct TEntry {
    std::string Name;
    std::uint32_t Crc;
    std::uint64_t Size;
    std::uint64_t Offset;
    std::uint16_t DosTime;
    std::uint16_t DosDate;
    std::uint16_t Flags;
  };
  class TCipher;

  TEntry& BeginEntry(std::string_view entryName, std::int64_t mtime);
  void WriteEncrypted(TCipher& cipher, TEntry& entry, const std::uint8_t* data, std::size_t n);
  void EndEntry(TEntry& entry);
  void Write(const void* data, std::size_t n);
  void FlushBuffer();

  std::filesystem::path FPath;
  std::string FPassword;
  std::FILE* FFile = nullptr;
  std::uint64_t FOffset = 0;
  std::vector<TEntry> FEntries;
  std::vector<std::uint8_t> FOut;  // pending output
  std::vector<std::uint8_t> FIn;   // read buffer
  std::uint64_t FSeed;
  bool FFinished = false;
};

}  // namespace kru
