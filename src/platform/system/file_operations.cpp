/*
 * Tests, creates and removes files and folders with POSIX calls, and walks folders. ListFiles
 * opens the root and hands its descriptor to ListInto. ListInto recurses through openat relative
 * to the already opened parent, so each name is resolved inside the folder actually being read.
 * Only the first failure is kept in TFileListing.Failure, and the walk carries on past it.
 */
#include "platform/system/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kru {

namespace {

bool Usable(const std::string& path) {
  // std::string can hold a NUL, and c_str() would cut the path there, so such a path is refused
  // instead of acting on a shorter one.
  return !path.empty() && path.find('\0') == std::string::npos;
}

bool StatFollowing(const std::string& path, struct stat& st) {
  return Usable(path) && ::stat(path.c_str(), &st) == 0;
}

// A folder met on the way that cannot be opened for a reason other than the user's rights
// or its disappearance leaves the listing incomplete.
bool SkippableOpenError(int error) {
  // ELOOP is the error openat gives when O_NOFOLLOW meets a link, for example a folder replaced by
  // a link after readdir listed it.
  return error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR || error == ELOOP;
}

void NoteFailure(TFileListing& listing, const std::string& folder, int error) {
  // Only the first failure is kept; later ones are dropped.
  if (listing.Failure.empty())
    listing.Failure = "Cannot list the folder \"" + folder + "\": " + std::strerror(error);
}

// Lists one opened folder; `fd` is owned and closed here.
void ListInto(int fd, const std::string& prefix, bool recursive,
              const std::function<bool(std::string_view)>& matches, TFileListing& listing) {
  DIR* dir = ::fdopendir(fd);
  // When fdopendir fails the descriptor is still ours and is closed here; on success, closedir
  // closes it.
  if (dir == nullptr) {
    NoteFailure(listing, prefix, errno);
    ::close(fd);
    return;
  }
  for (;;) {
    // errno is reset so that a null from readdir can be told apart: the end of the folder leaves
    // it 0, while an error sets it.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) NoteFailure(listing, prefix, errno);
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isDir = entry->d_type == DT_DIR;
    bool isLinkToDir = false;
    // When the file system gives no type, or the entry is a link, fstatat follows it to learn
    // whether it leads to a folder.
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st;
      if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
        if (entry->d_type == DT_LNK) {
          isLinkToDir = true;
        } else {
          isDir = true;
        }
      }
    }
    // Links to folders are neither entered nor listed. Links to files, and broken links, fall
    // through and may be listed as files.
    if (isLinkToDir) continue;
    if (isDir) {
      if (!recursive) continue;
      std::string childPrefix = prefix;
      childPrefix.append(name).push_back('/');
      const int child =
          ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) {
        // Each level keeps its descriptor open while its children are walked, so depth is bounded
        // by the open-file limit; hitting it (EMFILE) is recorded in Failure.
        ListInto(child, childPrefix, recursive, matches, listing);
      } else if (!SkippableOpenError(errno)) {
        NoteFailure(listing, childPrefix, errno);
      }
      continue;
    }
    if (matches(name)) {
      std::string path;
      // For example, prefix "/tmp/x/s/" and name "a.txt" give "/tmp/x/s/a.txt".
      path.reserve(prefix.size() + name.size());
      path.append(prefix).append(name);
      listing.Files.push_back(std::move(path));
    }
  }
  ::closedir(dir);
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return StatFollowing(path, st) && S_ISREG(st.st_mode);
}

bool DirExists(const std::string& path) {
  struct stat st;
  return StatFollowing(path, st) && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) {
  if (!Usable(path)) return false;
  struct stat st;
  // lstat tests the entry itself: a link to a folder is unlinked as a link, while a real folder is
  // refused.
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool CreateDir(const std::string& path) {
  if (!Usable(path)) return false;
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // An existing folder counts as success, but EEXIST caused by a file of that name does not.
  return errno == EEXIST && DirExists(path);
}

bool ForceDirectories(const std::string& path) {
  if (!Usable(path)) return false;
  if (DirExists(path)) return true;
  std::string parent = path;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const std::size_t slash = parent.find_last_of('/');
  // With the slash at 0 the parent is "/", which is not created; with no slash, the single
  // relative name is created directly.
  if (slash != std::string::npos && slash > 0) {
    if (!ForceDirectories(parent.substr(0, slash))) return false;
  }
  return CreateDir(path);
}

std::optional<TFileListing> ListFiles(const std::string& dirPath, bool recursive,
                                      const std::function<bool(std::string_view name)>& matches) {
  if (!Usable(dirPath)) return std::nullopt;
  const int fd = ::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // When the open fails, the folder test decides between no value and a listing.
    if (!DirExists(dirPath)) return std::nullopt;
    // A folder that exists but the user may not read lists nothing.
    TFileListing listing;
    if (!SkippableOpenError(error)) NoteFailure(listing, dirPath, error);
    return listing;
  }
  std::string prefix = dirPath;
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  // For example, "/tmp//" becomes "/tmp/", while "/" stays "/".
  if (prefix != "/") prefix.push_back('/');
  TFileListing listing;
  ListInto(fd, prefix, recursive, matches, listing);
  return listing;
}

}  // namespace kru
