#include "shared/system/sys_utils.h"

#include <glib.h>

#include <cstdlib>
#include <vector>

#include "platform/engine/loader_client.h"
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
  // A missing file does not load either.
  const engine::LoaderClient* loader = engine::LoaderClient::Load(EdgeLoaderDllPath);
  if (!loader) return false;
  std::string version;
  loader->GetAvailableCoreWebView2BrowserVersionString({}, &version);
  return !version.empty();
}

bool TSysUtils::DeleteDirectory(const std::string& DirPath) {
  return DeleteFolderTree(DirPath);
}

}  // namespace kru
