#include "platform/system/replacing_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/system/random_bytes.h"
#include "platform/win32/system/wide_text.h"

// The new content is written through a C runtime descriptor of the temporary file. An
// existing file is replaced with ReplaceFile, so that it keeps its attributes and security;
// links are not followed (on Windows they are rare and need privileges to make).
namespace kru {

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

// Writes all of `bytes`, or answers the errno of the failure.
int WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    const int n = ::_write(fd, bytes, chunk);
    if (n < 0) return errno;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

TReplacingFile::TReplacingFile(const std::string& target) : FTarget(target) {
  if (target.empty() || target.find('\0') != std::string::npos) Fail("create", EINVAL);
  const DWORD attributes = ::GetFileAttributesW(win32::Widen(target).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    Fail("create", EISDIR);

  const std::size_t separator = target.find_last_of("/\\");
  const std::string folder =
      separator == std::string::npos ? std::string() : target.substr(0, separator + 1);
  const std::string name = separator == std::string::npos ? target : target.substr(separator + 1);
  const std::string stem = "." + name.substr(0, 200);
  for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
    FTempPath = folder + stem + ".tmp" + RandomFileNamePart();
    FFd = ::_wopen(win32::Widen(FTempPath).c_str(),
                   _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (FFd < 0 && errno != EEXIST) Fail("create", errno);
  }
  if (FFd < 0) Fail("create", EEXIST);
}

TReplacingFile::~TReplacingFile() {
  if (FFd >= 0) ::_close(FFd);
  if (!FCommitted) ::DeleteFileW(win32::Widen(FTempPath).c_str());
}

void TReplacingFile::Write(std::string_view bytes) {
  if (bytes.size() >= sizeof FBuffer) {
    Flush();
    if (const int error = WriteAll(FFd, bytes.data(), bytes.size())) Fail("write", error);
    return;
  }
  if (FUsed + bytes.size() > sizeof FBuffer) Flush();
  std::memcpy(FBuffer + FUsed, bytes.data(), bytes.size());
  FUsed += bytes.size();
}

void TReplacingFile::Flush() {
  if (const int error = WriteAll(FFd, FBuffer, FUsed)) Fail("write", error);
  FUsed = 0;
}

void TReplacingFile::Commit() {
  Flush();
  const int fd = FFd;
  FFd = -1;
  if (::_close(fd) != 0) Fail("write", errno);
  const std::wstring temp = win32::Widen(FTempPath);
  const std::wstring target = win32::Widen(FTarget);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  bool replaced;
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    replaced = ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  } else {
    // A read-only file is replaced as on Linux, where only the folder's rights count, and
    // stays read-only.
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly) ::SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    replaced = ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE;
    const DWORD error = ::GetLastError();
    if (readOnly) ::SetFileAttributesW(target.c_str(), attributes);
    ::SetLastError(error);
  }
  if (!replaced) Fail("write", win32::ErrnoOf(::GetLastError()));
  FCommitted = true;
}

void TReplacingFile::Fail(const char* what, int error) const {
  const std::string verb =
      std::strcmp(what, "create") == 0 ? "Cannot create file \"" : "Cannot write file \"";
  throw EFileWriteError(verb + FTarget + "\". " + Reason(error));
}

}  // namespace kru
