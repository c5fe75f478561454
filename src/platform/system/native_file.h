#pragma once
// Files through the system's own calls: unbuffered, at any offset, with large-file sizes.
// A call that fails leaves errno set, so the caller can say why.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

namespace kru {

struct TFileInfo {
  bool IsRegular = false;
  bool IsDirectory = false;
  std::int64_t Size = 0;
  // Time of the last change of the content.
  std::int64_t ModifiedSeconds = 0;
  std::int64_t ModifiedNanoseconds = 0;
  // Tells apart two files of the same name, one replacing the other.
  std::uint64_t FileId = 0;
};

// std::fopen for a path of the system's own form (wide names where the system has them).
std::FILE* OpenStdioFile(const std::filesystem::path& path, const char* mode);

// What the file at `path` is (links followed); nothing when it cannot be examined.
std::optional<TFileInfo> FileInfoOf(const std::filesystem::path& path);
// The same for a file open as a C stream.
std::optional<TFileInfo> FileInfoOf(std::FILE* file);

// Appends the whole content of the file to `content`; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& content);

class TNativeFile {
 public:
  // Append creates a missing file and writes every byte at the end; it never waits for a
  // reader as opening a pipe for writing would (the open fails instead).
  enum class TMode { Read, WriteExisting, CreateOrTruncate, Append };

  // IsOpen() tells whether it opened. Files it creates get mode 0644.
  TNativeFile(const std::filesystem::path& path, TMode mode);
  ~TNativeFile();
  TNativeFile(const TNativeFile&) = delete;
  TNativeFile& operator=(const TNativeFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  std::optional<TFileInfo> Info() const;

  // Reads up to `size` bytes at the current position: the count read, 0 at the end, -1
  // on failure.
  std::int64_t Read(void* buffer, std::size_t size);
  // Reads exactly `size` bytes at `offset`, leaving the position alone; false at the end
  // or on failure.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;
  bool WriteAll(const void* buffer, std::size_t size);
  // Moves the position to `offset` from the start.
  bool Seek(std::int64_t offset);
  bool SeekToEnd();
  // Cuts the file to `size` bytes.
  bool Truncate(std::int64_t size);
  // False when closing reports that written data did not reach the file.
  bool Close();

 private:
  int fd_ = -1;
};

}  // namespace kru
