/*
 * Computes the user's folders from environment variables and GLib's XDG lookups, each ending in a
 * slash. Fixed names under the home folder serve when the XDG source gives nothing.
 */
#include "platform/system/user_folders.h"

#include <glib.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>

namespace kru {

namespace {

// Adds a trailing slash unless one is there, so an empty path becomes "/".
std::string WithDelimiter(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string HomeDirPath() {
  const char* home = g_get_home_dir();
  return WithDelimiter(home != nullptr ? home : "");
}

// GLib answers the XDG user directory, or null when user-dirs.dirs does not name it.
std::string SpecialDirPath(GUserDirectory which, const char* fallback) {
  const char* dir = g_get_user_special_dir(which);
  if (dir != nullptr && *dir != '\0') return WithDelimiter(dir);
  // The home path already ends in "/", so the fallback "Documents" gives, for example,
  // /home/u/Documents/.
  return HomeDirPath() + fallback + "/";
}

}  // namespace

std::string UserTempDirPath() {
  const char* tmp = std::getenv("TMPDIR");
  return WithDelimiter(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
}

std::string UserDocumentsDirPath() {
  return SpecialDirPath(G_USER_DIRECTORY_DOCUMENTS, "Documents");
}

std::string UserDesktopDirPath() {
  return SpecialDirPath(G_USER_DIRECTORY_DESKTOP, "Desktop");
}

std::string UserDownloadsDirPath() {
  const std::string dir = SpecialDirPath(G_USER_DIRECTORY_DOWNLOAD, "Downloads");
  // A desktop that names the home folder itself for downloads would have files of the web
  // land beside the user's start-up files.
  return dir == HomeDirPath() ? dir + "Downloads/" : dir;
}

std::string UserConfigDirPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, and ~/.config is used instead.
  if (config != nullptr && g_path_is_absolute(config)) return WithDelimiter(config);
  return HomeDirPath() + ".config/";
}

std::string UserLocalDataDirPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && g_path_is_absolute(data)) return WithDelimiter(data);
  const char* home = std::getenv("HOME");
  // HOME takes priority over GLib's home folder; when both are empty the root folder is returned.
  std::string base = home && *home ? home : g_get_home_dir();
  if (base.empty()) return "/";
  return WithDelimiter(base) + ".local/share/";
}

std::string ExecutableDirPath() {
  char buffer[PATH_MAX];
  // readlink neither null-terminates nor reports truncation; exactly n bytes are used, and
  // "/usr/bin/app" gives "/usr/bin/".
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "/";
  const std::string exe(buffer, static_cast<std::size_t>(n));
  return exe.substr(0, exe.find_last_of('/') + 1);
}

}  // namespace kru
