/*
 * Builds the lists of MIME registration files and folders from HOME and the XDG variables, ordered
 * so that later entries take precedence, and gives fixed paths for programs and for system
 * application entries.
 */
#include "platform/system/system_folders.h"

#include <algorithm>
#include <cstdlib>

namespace kru {

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

}  // namespace

TMimeRegistrationFiles MimeRegistrationFiles() {
  TMimeRegistrationFiles sources;
  const std::string home = EnvOr("HOME", "");
  sources.MimeTypesFiles.push_back("/etc/mime.types");
  if (!home.empty()) sources.MimeTypesFiles.push_back(home + "/.mime.types");
  std::vector<std::string> dirs;
  std::string list = EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  std::size_t start = 0;
  // Using `<=` lets the last field be reached, and empty fields are skipped, so "a::b:" gives only
  // a and b.
  while (start <= list.size()) {
    const auto end = std::min(list.find(':', start), list.size());
    if (end > start) dirs.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  // The first folder of XDG_DATA_DIRS is the most important one.
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it)
    sources.GlobFolders.push_back(*it + "/mime");
  // XDG_DATA_HOME comes last and so ranks highest; it falls back to ~/.local/share and is left out
  // entirely when HOME is unset.
  const std::string dataHome = EnvOr("XDG_DATA_HOME", home.empty() ? "" : home + "/.local/share");
  if (!dataHome.empty()) sources.GlobFolders.push_back(dataHome + "/mime");
  return sources;
}

std::string ProgramsDirPath() {
  return "/usr/";
}

std::string SystemAppsDirPath() {
  return "/usr/share/applications/";
}

}  // namespace kru
