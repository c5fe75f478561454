/*
 * Makes owner-only folders and files with POSIX calls and GLib path helpers, and reports the
 * limits the system puts on names and environment entries. EnsurePrivateFolder prepares the
 * folder, FileHoldsExactly compares a file with wanted content without following links, and
 * ReplaceFileWith swaps in new content through a temporary file and a rename.
 */
#include "platform/system/private_files.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kru {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Loops because write may take fewer bytes than asked; an interrupted call is retried, while any
// other error or a zero-byte write returns false.
bool WriteAll(int fd, std::string_view content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TFolderResult EnsurePrivateFolder(const std::string& path) {
  const std::string folder = WithoutTrailingSlashes(path);
  if (folder.empty()) return TFolderResult::Failed;
  gchar* parent = g_path_get_dirname(folder.c_str());
  // Missing parents get 0700 as well; the folder itself is made separately so that creating it can
  // be told apart from finding it already there.
  const int made = g_mkdir_with_parents(parent, kPrivateFolderMode);
  g_free(parent);
  if (made != 0) return TFolderResult::Failed;
  if (mkdir(folder.c_str(), kPrivateFolderMode) == 0) return TFolderResult::Created;
  if (errno != EEXIST) return TFolderResult::Failed;
  // An existing folder, or a link to one that the user put there, is used as it is found,
  // apart from access by others.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return TFolderResult::Failed;
  struct stat st;
  // Only a folder owned by the effective user and open to group or others is changed; keeping just
  // the owner bits also drops set-id and sticky bits, and the outcome of fchmod does not change
  // the result.
  if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) != 0)
    fchmod(fd, st.st_mode & 0700);
  close(fd);
  return TFolderResult::Existed;
}

bool FileHoldsExactly(const std::string& path, std::string_view content) {
  // O_NOFOLLOW makes the open fail on a symbolic link, so a link never counts as holding the
  // content.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Sizes are compared first, so a longer or shorter file is rejected without reading, and an
  // empty file matches empty content.
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::size_t>(st.st_size) == content.size();
  std::vector<char> buffer(64 * 1024);
  std::size_t offset = 0;
  while (same && offset < content.size()) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || offset + static_cast<std::size_t>(n) > content.size()) {
      same = false;
      break;
    }
    same = content.compare(offset, static_cast<std::size_t>(n),
                           std::string_view(buffer.data(), static_cast<std::size_t>(n))) == 0;
    offset += static_cast<std::size_t>(n);
  }
  close(fd);
  return same;
}

bool ReplaceFileWith(const std::string& path, std::string_view content, unsigned mode) {
  std::string temporary = path + ".XXXXXX";
  // g_mkstemp_full replaces the XXXXXX with unique characters and creates the file exclusively,
  // readable only by its owner until fchmod gives it `mode`.
  const int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, content) && fchmod(fd, static_cast<mode_t>(mode)) == 0;
  // A failed close counts like a failed write; on any failure the temporary file is removed so
  // nothing stays beside `path`.
  if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool RemoveFile(const std::string& path) {
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::size_t MaxFileNameLength(const std::string& folder) {
  std::string existing = WithoutTrailingSlashes(folder);
  struct stat st;
  // Walks up one level at a time, e.g. "/home/u/new/sub" with neither of its last two parts
  // present ends at "/home/u".
  while (!existing.empty() && existing != "/" && stat(existing.c_str(), &st) != 0) {
    gchar* up = g_path_get_dirname(existing.c_str());
    existing = up;
    g_free(up);
  }
  const long limit = pathconf(existing.empty() ? "/" : existing.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

std::size_t MaxEnvironmentEntryLength() {
  // Linux takes at most 32 pages for one argument or environment string, its zero included.
  const long page = sysconf(_SC_PAGESIZE);
  // With 4096-byte pages this is 4096 * 32 - 1 = 131071 bytes.
  return static_cast<std::size_t>(page > 0 ? page : 4096) * 32 - 1;
}

}  // namespace kru
