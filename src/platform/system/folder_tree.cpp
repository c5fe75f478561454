/*
 * Deletes a folder tree bottom-up with descriptors. RemoveTreeAt empties each folder with openat,
 * fstatat and unlinkat relative to the parent's descriptor, never following links.
 * DeleteFolderTree then removes the emptied top folder with rmdir.
 */
#include "platform/system/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kru {
namespace {

bool RemoveTreeAt(int parentFd, const char* name) {
  // O_NOFOLLOW makes a link standing where a folder was expected fail here instead of being
  // entered.
  const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  bool ok = true;
  while (dirent* entry = readdir(dir)) {
    const std::string child = entry->d_name;
    if (child == "." || child == "..") continue;
    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes a link to a folder count as a non-folder, so the link itself is
    // unlinked.
    if (fstatat(fd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // A failure is recorded and the walk goes on, so that as much as possible is removed.
      ok = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (!RemoveTreeAt(fd, child.c_str()) || unlinkat(fd, child.c_str(), AT_REMOVEDIR) != 0)
        ok = false;
    } else if (unlinkat(fd, child.c_str(), 0) != 0) {
      ok = false;
    }
  }
  closedir(dir);
  return ok;
}

}  // namespace

bool DeleteFolderTree(const std::string& folder) {
  std::string path = folder;
  // A trailing "/" would make the type test follow a link.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const bool ok = RemoveTreeAt(AT_FDCWD, path.c_str());
  // rmdir runs even when some content stayed behind; it then fails as well.
  return rmdir(path.c_str()) == 0 && ok;
}

}  // namespace kru
