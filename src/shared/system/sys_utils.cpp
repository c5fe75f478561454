#include "shared/system/sys_utils.h"

#include <dlfcn.h>
#include <glib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "platform/system/folder_tree.h"
#include "platform/system/process.h"
#include "platform/system/user_folders.h"
#include "platform/ui/application.h"

namespace kru {

namespace {

std::string WithDelimiter(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// pkexec's own codes for a refused or dismissed authentication.
constexpr long long kPkexecNotAuthorized = 126;
constexpr long long kPkexecCannotAuthenticate = 127;

}  // namespace

std::string TSysUtils::GetTempDirPath() {
  return UserTempDirPath();
}

std::string TSysUtils::GetUserDocumentsDirPath() {
  return UserDocumentsDirPath();
}

std::string TSysUtils::GetUserDesktopDirPath() {
  return UserDesktopDirPath();
}

std::string TSysUtils::GetUserAppDataDirPath() {
  return UserConfigDirPath();
}

std::string TSysUtils::GetLocalAppDataDirPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && g_path_is_absolute(data)) return WithDelimiter(data);
  const char* home = std::getenv("HOME");
  std::string base = home && *home ? home : g_get_home_dir();
  if (base.empty()) return "/";
  return WithDelimiter(base) + ".local/share/";
}

bool TSysUtils::ShellExec(const std::string& FilePath, const std::string& Arguments) {
  if (FilePath.empty()) return false;
  const bool isUrl = [&] {
    char* scheme = g_uri_parse_scheme(FilePath.c_str());
    g_free(scheme);
    return scheme != nullptr;
  }();
  if (isUrl) return OpenWithDefaultHandler(FilePath);
  const bool hasSlash = FilePath.find('/') != std::string::npos;
  const bool isProgram = (g_file_test(FilePath.c_str(), G_FILE_TEST_IS_EXECUTABLE) &&
                          !g_file_test(FilePath.c_str(), G_FILE_TEST_IS_DIR) && hasSlash) ||
                         (!hasSlash && !g_file_test(FilePath.c_str(), G_FILE_TEST_EXISTS) && [&] {
                           gchar* found = g_find_program_in_path(FilePath.c_str());
                           g_free(found);
                           return found != nullptr;
                         }());
  if (isProgram) {
    std::vector<std::string> argv;
    if (!ParseParameters(Arguments, argv)) return false;
    argv.insert(argv.begin(), FilePath);
    return SpawnDetached(argv);
  }
  if (!g_file_test(FilePath.c_str(), G_FILE_TEST_EXISTS)) return false;
  return OpenWithDefaultHandler(FilePath);
}

std::uint32_t TSysUtils::ShellExecAsAdminAndWait(TNativeWindow /*AHandle*/,
                                                 const std::string& FilePath,
                                                 const std::string& Params) {
  std::vector<std::string> argv;
  if (FilePath.empty() || !ParseParameters(Params, argv)) return 0;
  argv.insert(argv.begin(), {"pkexec", FilePath});
  const long long code = RunAndWait(
      argv, [] { g_main_context_iteration(nullptr, TRUE); },
      [] { return Application.Terminated(); }, kStillActive);
  if (code < 0 || code == kPkexecNotAuthorized || code == kPkexecCannotAuthenticate) return 0;
  return static_cast<std::uint32_t>(code);
}

bool TSysUtils::CheckEdgeIsInstalled(const std::string& EdgeLoaderDllPath) {
  struct stat st;
  if (EdgeLoaderDllPath.empty() || stat(EdgeLoaderDllPath.c_str(), &st) != 0) return false;
  // A name without "/" would make the loader search the library path instead.
  const std::string path = EdgeLoaderDllPath.find('/') == std::string::npos
                               ? "./" + EdgeLoaderDllPath
                               : EdgeLoaderDllPath;
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  using TGetVersion = std::int32_t (*)(const char*, char**);
  auto getVersion =
      reinterpret_cast<TGetVersion>(dlsym(library, "GetAvailableCoreWebView2BrowserVersionString"));
  bool installed = false;
  if (getVersion) {
    char* version = nullptr;
    getVersion(nullptr, &version);
    installed = version != nullptr && version[0] != '\0';
    std::free(version);
  }
  dlclose(library);
  return installed;
}

bool TSysUtils::DeleteDirectory(const std::string& DirPath) {
  return DeleteFolderTree(DirPath);
}

}  // namespace kru
