#include "platform/system/native_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/win32/system/wide_text.h"

// A TNativeFile holds a C runtime descriptor made from a handle opened here, so that other
// processes may read, write, rename and delete the file while it is open, as on POSIX. Every
// call goes to the handle itself.
namespace kru {
namespace {

// FILETIME counts 100 ns from 1601; this many of them lie before 1970.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000LL;
constexpr std::int64_t kTicksPerSecond = 10000000;
// The most that one ReadFile or WriteFile call is given.
constexpr std::size_t kMaxChunk = 1u << 30;

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

std::optional<TFileInfo> InfoOfHandle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return std::nullopt;
  }
  // A pipe or a console is there but is neither a file nor a folder.
  if (::GetFileType(handle) != FILE_TYPE_DISK) return TFileInfo{};
  BY_HANDLE_FILE_INFORMATION data;
  if (!::GetFileInformationByHandle(handle, &data)) {
    win32::SetErrnoFromLastError();
    return std::nullopt;
  }
  TFileInfo info;
  info.IsDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.IsRegular = !info.IsDirectory && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  info.Size =
      static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
  const std::int64_t ticks =
      static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                data.ftLastWriteTime.dwLowDateTime) -
      kUnixEpochTicks;
  // Rounded down, so that the nanoseconds are never negative.
  std::int64_t seconds = ticks / kTicksPerSecond;
  if (ticks % kTicksPerSecond < 0) --seconds;
  info.ModifiedSeconds = seconds;
  info.ModifiedNanoseconds = (ticks - seconds * kTicksPerSecond) * 100;
  info.FileId = (std::uint64_t{data.nFileIndexHigh} << 32) | data.nFileIndexLow;
  return info;
}

struct TOpenFlags {
  DWORD Access;
  DWORD Disposition;
  int RuntimeFlags;
};

TOpenFlags FlagsFor(TNativeFile::TMode mode) {
  switch (mode) {
    case TNativeFile::TMode::WriteExisting:
      return {GENERIC_WRITE, OPEN_EXISTING, _O_WRONLY};
    case TNativeFile::TMode::CreateOrTruncate:
      return {GENERIC_WRITE, CREATE_ALWAYS, _O_WRONLY};
    case TNativeFile::TMode::Append:
      // Without FILE_WRITE_DATA every write goes to the end.
      return {FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, _O_WRONLY | _O_APPEND};
    default:
      return {GENERIC_READ, OPEN_EXISTING, _O_RDONLY};
  }
}

int OpenDescriptor(const std::filesystem::path& path, TNativeFile::TMode mode) {
  const TOpenFlags flags = FlagsFor(mode);
  // Info() needs the attributes, which a handle for writing alone may not read.
  HANDLE handle = ::CreateFileW(path.c_str(), flags.Access | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                flags.Disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    win32::SetErrnoFromLastError();
    return -1;
  }
  const int fd =
      ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags.RuntimeFlags | _O_BINARY);
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

bool MovePointer(HANDLE handle, std::int64_t offset, DWORD from) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  if (::SetFilePointerEx(handle, distance, nullptr, from)) return true;
  win32::SetErrnoFromLastError();
  return false;
}

}  // namespace

std::FILE* OpenStdioFile(const std::filesystem::path& path, const char* mode) {
  return ::_wfopen(path.c_str(), win32::Widen(mode).c_str());
}

std::optional<TFileInfo> FileInfoOf(const std::filesystem::path& path) {
  // No access asked: only the attributes are read. Backup semantics let a folder be opened.
  HANDLE handle =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    win32::SetErrnoFromLastError();
    return std::nullopt;
  }
  std::optional<TFileInfo> info = InfoOfHandle(handle);
  ::CloseHandle(handle);
  return info;
}

std::optional<TFileInfo> FileInfoOf(std::FILE* file) {
  return InfoOfHandle(HandleOf(::_fileno(file)));
}

TNativeFile::TNativeFile(const std::filesystem::path& path, TMode mode)
    : fd_(OpenDescriptor(path, mode)) {}

TNativeFile::~TNativeFile() {
  if (fd_ >= 0) ::_close(fd_);
}

std::optional<TFileInfo> TNativeFile::Info() const {
  return InfoOfHandle(HandleOf(fd_));
}

std::int64_t TNativeFile::Read(void* buffer, std::size_t size) {
  DWORD got = 0;
  if (::ReadFile(HandleOf(fd_), buffer, static_cast<DWORD>(std::min(size, kMaxChunk)), &got,
                 nullptr))
    return got;
  // The writer of a pipe has closed it: the end, as on POSIX.
  if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
  win32::SetErrnoFromLastError();
  return -1;
}

// A read at an offset moves the position of a Windows handle; it is put back afterwards.
bool TNativeFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
  HANDLE handle = HandleOf(fd_);
  LARGE_INTEGER position;
  if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    win32::SetErrnoFromLastError();
    return false;
  }
  auto* p = static_cast<std::uint8_t*>(buffer);
  bool ok = true;
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!::ReadFile(handle, p, static_cast<DWORD>(std::min(size, kMaxChunk)), &got, &at)) {
      if (::GetLastError() != ERROR_HANDLE_EOF) win32::SetErrnoFromLastError();
      ok = false;
      break;
    }
    if (got == 0) {
      ok = false;
      break;
    }
    p += got;
    offset += got;
    size -= got;
  }
  ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  return ok;
}

bool TNativeFile::WriteAll(const void* buffer, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(HandleOf(fd_), p, static_cast<DWORD>(std::min(size, kMaxChunk)), &written,
                     nullptr)) {
      win32::SetErrnoFromLastError();
      return false;
    }
    p += written;
    size -= written;
  }
  return true;
}

bool TNativeFile::Seek(std::int64_t offset) {
  return MovePointer(HandleOf(fd_), offset, FILE_BEGIN);
}

bool TNativeFile::SeekToEnd() {
  return MovePointer(HandleOf(fd_), 0, FILE_END);
}

// Leaves the position where it was, as ftruncate does.
bool TNativeFile::Truncate(std::int64_t size) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = size;
  if (::SetFileInformationByHandle(HandleOf(fd_), FileEndOfFileInfo, &end, sizeof end)) return true;
  win32::SetErrnoFromLastError();
  return false;
}

bool TNativeFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  return ::_close(fd) == 0;
}

}  // namespace kru
