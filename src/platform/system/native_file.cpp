/*
 * Implements file access with POSIX calls on a plain descriptor. TNativeFile owns the descriptor
 * from construction until Close or destruction, and -1 marks it as closed or never opened. Every
 * operation passes the descriptor straight to the system call, so errno tells the caller why a
 * call failed. File information for paths, C streams and descriptors all comes from one shared
 * conversion of struct stat.
 */
#include "platform/system/native_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kru {
namespace {

TFileInfo InfoFrom(const struct stat& st) {
  TFileInfo info;
  info.IsRegular = S_ISREG(st.st_mode);
  info.IsDirectory = S_ISDIR(st.st_mode);
  info.Size = static_cast<std::int64_t>(st.st_size);
  // st_mtim keeps the nanoseconds that st_mtime drops.
  info.ModifiedSeconds = st.st_mtim.tv_sec;
  info.ModifiedNanoseconds = st.st_mtim.tv_nsec;
  info.FileId = static_cast<std::uint64_t>(st.st_ino);
  return info;
}

std::optional<TFileInfo> InfoOfDescriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return InfoFrom(st);
}

int FlagsFor(TNativeFile::TMode mode) {
  switch (mode) {
    case TNativeFile::TMode::WriteExisting:
      return O_WRONLY;
    case TNativeFile::TMode::CreateOrTruncate:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case TNativeFile::TMode::Append:
      // O_NONBLOCK makes opening a FIFO that has no reader fail with ENXIO instead of waiting.
      return O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK;
    default:
      // Read, and any other mode value, opens read-only.
      return O_RDONLY;
  }
}

}  // namespace

std::FILE* OpenStdioFile(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

std::optional<TFileInfo> FileInfoOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return InfoFrom(st);
}

std::optional<TFileInfo> FileInfoOf(std::FILE* file) {
  return InfoOfDescriptor(::fileno(file));
}

TNativeFile::TNativeFile(const std::filesystem::path& path, TMode mode)
    : fd_(::open(path.c_str(), FlagsFor(mode) | O_CLOEXEC, 0644)) {}

TNativeFile::~TNativeFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<TFileInfo> TNativeFile::Info() const {
  return InfoOfDescriptor(fd_);
}

std::int64_t TNativeFile::Read(void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    // Retries only when a signal interrupted the call; any other failure returns -1 with errno
    // set.
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool TNativeFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // End of file before `size` bytes (n == 0) fails the same way an error does.
    if (n <= 0) return false;
    p += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool TNativeFile::WriteAll(const void* buffer, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop moves past what was written and writes
    // the rest.
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool TNativeFile::Seek(std::int64_t offset) {
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool TNativeFile::SeekToEnd() {
  return ::lseek(fd_, 0, SEEK_END) >= 0;
}

bool TNativeFile::Truncate(std::int64_t size) {
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool TNativeFile::Close() {
  // fd_ is cleared before close, so the destructor never closes it a second time, even when close
  // fails.
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

}  // namespace kru
