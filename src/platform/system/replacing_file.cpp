/*
 * Implements TReplacingFile with POSIX calls. The constructor resolves a linked target, chooses
 * the final mode and creates an exclusive temporary file beside the real file; Write buffers into
 * FBuffer, Flush hands the buffer to the descriptor, and Commit flushes, closes and renames over
 * the target. Every failure throws through Fail, and the destructor removes the temporary file
 * unless Commit finished.
 */
#include "platform/system/replacing_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/system/random_bytes.h"

namespace kru {

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

// The process's umask, read without changing it (umask() would, for a moment, for every
// thread).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// The file the target names: a link is followed to the file it points to.
std::string ResolvedTarget(const std::string& target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // realpath resolves every link in the path; when it fails, as for a link to nothing, the link
    // itself stays the target and is later replaced.
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      std::string resolved = real;
      ::free(real);
      return resolved;
    }
  }
  return target;
}

}  // namespace

TReplacingFile::TReplacingFile(const std::string& target) : FTarget(target) {
  if (target.empty() || target.find('\0') != std::string::npos) Fail("create", EINVAL);
  const std::string file = ResolvedTarget(target);
  struct stat st;
  const bool exists = ::stat(file.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail("create", EISDIR);
  // A new file gets 0666 less the umask, e.g. 0644 with umask 022; an existing one keeps all its
  // permission bits, set-id bits included.
  const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());

  const std::size_t slash = file.find_last_of('/');
  // The folder keeps its trailing slash so it can be prefixed directly; a name without a slash
  // gives an empty folder, meaning the current one.
  const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  // Short enough to stay within the name length limit whatever the target's name is.
  const std::string stem = "." + name.substr(0, 200);
  // Only a name clash leads to another random name, up to 100 tries, while any other error throws
  // at once; the name is at most 1 + 200 + 4 + 6 = 211 bytes.
  for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
    FTempPath = folder + stem + ".tmp" + RandomFileNamePart();
    FFd = ::open(FTempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (FFd < 0 && errno != EEXIST) Fail("create", errno);
  }
  if (FFd < 0) Fail("create", EEXIST);
  if (::fchmod(FFd, mode) != 0) {
    const int error = errno;
    ::close(FFd);
    FFd = -1;
    ::unlink(FTempPath.c_str());
    Fail("create", error);
  }
  // Set last so that errors from the constructor name the target as given, while later errors and
  // the rename use the resolved file.
  FTarget = file;
}

TReplacingFile::~TReplacingFile() {
  if (FFd >= 0) ::close(FFd);
  if (!FCommitted) ::unlink(FTempPath.c_str());
}

void TReplacingFile::Write(std::string_view bytes) {
  // A write of a whole buffer or more goes straight to the descriptor after the buffered bytes,
  // keeping their order; a smaller one that does not fit, e.g. 10000 bytes with 60000 buffered,
  // flushes first and is then buffered.
  if (bytes.size() >= sizeof FBuffer) {
    Flush();
    while (!bytes.empty()) {
      const ssize_t n = ::write(FFd, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail("write", errno);
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return;
  }
  if (FUsed + bytes.size() > sizeof FBuffer) Flush();
  std::memcpy(FBuffer + FUsed, bytes.data(), bytes.size());
  FUsed += bytes.size();
}

void TReplacingFile::Flush() {
  std::size_t done = 0;
  while (done < FUsed) {
    const ssize_t n = ::write(FFd, FBuffer + done, FUsed - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("write", errno);
    }
    done += static_cast<std::size_t>(n);
  }
  FUsed = 0;
}

void TReplacingFile::Commit() {
  Flush();
  const int fd = FFd;
  // FFd is cleared before close so the destructor never closes it again; a failed close or rename
  // leaves FCommitted false, so the destructor removes the temporary file.
  FFd = -1;
  if (::close(fd) != 0) Fail("write", errno);
  if (::rename(FTempPath.c_str(), FTarget.c_str()) != 0) Fail("write", errno);
  FCommitted = true;
}

void TReplacingFile::Fail(const char* what, int error) const {
  const std::string verb =
      std::strcmp(what, "create") == 0 ? "Cannot create file \"" : "Cannot write file \"";
  throw EFileWriteError(verb + FTarget + "\". " + Reason(error));
}

}  // namespace kru
