#include "platform/system/single_instance.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>

namespace kru {

std::string SingleInstanceLockPath(const std::string& id) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "kru-";
  for (unsigned char c : id) {
    if (g_ascii_isalnum(c) || c == '.' || c == '_' || c == '-') {
      name += static_cast<char>(c);
    } else {
      name += '%';
      name += kHex[c >> 4];
      name += kHex[c & 15];
    }
  }
  // Long identifiers would exceed the file-name limit; a digest keeps them distinct.
  if (name.size() > 200) {
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, id.c_str(), id.size());
    name = std::string("kru-sha256-") + digest;
    g_free(digest);
  }
  const char* dir = g_getenv("XDG_RUNTIME_DIR");
  std::string folder = dir && g_path_is_absolute(dir) ? dir : g_get_user_runtime_dir();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + name + ".lock";
}

namespace {

std::map<std::string, TLockResult>& Answers() {
  static std::map<std::string, TLockResult> answers;
  return answers;
}

// Asks for the lock; with `onlyIfHeld`, a process that would be the first takes nothing
// (and reports Failed without remembering it).
TLockResult AskForLock(const std::string& id, bool onlyIfHeld) {
  if (auto it = Answers().find(id); it != Answers().end()) return it->second;
  const std::string path = SingleInstanceLockPath(id);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return TLockResult::Failed;
  // flock() turns an exclusive lock into a shared one by dropping it first; a second
  // guard lock keeps another start from slipping into that gap.
  const std::string guardPath = path + ".guard";
  const int guard = open(guardPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (guard < 0 || flock(guard, LOCK_EX) != 0) {
    if (guard >= 0) close(guard);
    close(fd);
    return TLockResult::Failed;
  }
  struct GuardRelease {
    int fd;
    ~GuardRelease() { close(fd); }
  } release{guard};
  // Nobody else holds any share: we are first. Keep a shared lock either way; the
  // descriptor stays open, so the share lives as long as the process.
  TLockResult result = TLockResult::HeldElsewhere;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    result = TLockResult::Acquired;
  } else if (errno != EWOULDBLOCK) {
    close(fd);
    return TLockResult::Failed;
  }
  if (onlyIfHeld && result == TLockResult::Acquired) {
    close(fd);  // drops the lock: we are not the first, we are nobody
    return TLockResult::Failed;
  }
  if (flock(fd, LOCK_SH | LOCK_NB) != 0 && result == TLockResult::Acquired) {
    close(fd);
    return TLockResult::Failed;
  }
  Answers()[id] = result;
  return result;
}

}  // namespace

TLockResult AcquireSingleInstanceLock(const std::string& id) {
  return AskForLock(id, false);
}

bool JoinSingleInstanceLockIfHeld(const std::string& id) {
  return AskForLock(id, true) == TLockResult::HeldElsewhere;
}

}  // namespace kru
