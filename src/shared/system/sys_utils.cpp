#include "shared/system/sys_utils.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/engine/loader_client.h"
#include "platform/system/file_manager.h"
#include "platform/system/folder_tree.h"
#include "platform/system/network_adapters.h"
#include "platform/system/process.h"
#include "platform/system/session_manager.h"
#include "platform/system/shell_command.h"
#include "platform/system/user_folders.h"
#include "platform/system/window_list.h"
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

thread_local std::string LastError;

bool Failed(std::string reason) {
  LastError = TSysUtils::TrimErrorText(std::move(reason));
  return false;
}

bool IsUrl(const std::string& text) {
  char* scheme = g_uri_parse_scheme(text.c_str());
  g_free(scheme);
  return scheme != nullptr;
}

constexpr std::uint32_t kEwxShutdown = 0x1;
constexpr std::uint32_t kEwxReboot = 0x2;
constexpr std::uint32_t kEwxForce = 0x4;
constexpr std::uint32_t kEwxPowerOff = 0x8;
constexpr std::uint32_t kEwxForceIfHung = 0x10;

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
  if (FilePath.empty()) return Failed(g_strerror(ENOENT));
  std::string error;
  if (IsUrl(FilePath)) return OpenWithDefaultHandler(FilePath, &error) || Failed(error);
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
    if (!ParseParameters(Arguments, argv)) return Failed("The arguments cannot be parsed");
    argv.insert(argv.begin(), FilePath);
    return SpawnDetached(argv, &error) || Failed(error);
  }
  return ShellOpen(FilePath);
}

bool TSysUtils::ShellOpen(const std::string& FilePath) {
  std::string error;
  if (!IsUrl(FilePath) && !g_file_test(FilePath.c_str(), G_FILE_TEST_EXISTS)) {
    return Failed(g_strerror(ENOENT));
  }
  return OpenWithDefaultHandler(FilePath, &error) || Failed(error);
}

bool TSysUtils::ShellExplore(const std::string& FilePath) {
  std::string error;
  return ShowInFileManager(FilePath, error) || Failed(error);
}

std::string TSysUtils::LastErrorText() {
  return LastError;
}

std::string TSysUtils::TrimErrorText(std::string Text) {
  while (!Text.empty()) {
    const auto c = static_cast<unsigned char>(Text.back());
    if (c > ' ' && c != '.' && c != 0x7F) break;
    Text.pop_back();
  }
  return Text;
}

std::string TSysUtils::GetDosOutput(const std::string& CommandLine, const std::string& WorkingDir,
                                    bool /*ShowWindow*/) {
  return RunShellCommand(CommandLine, WorkingDir);
}

bool TSysUtils::ExitWindows(std::uint32_t RebootParam) {
  const bool interactive = (RebootParam & (kEwxForce | kEwxForceIfHung)) == 0;
  TSessionEnd what = TSessionEnd::Logoff;
  if (RebootParam & kEwxReboot) {
    what = TSessionEnd::Reboot;
  } else if (RebootParam & (kEwxShutdown | kEwxPowerOff)) {
    what = TSessionEnd::PowerOff;
  }
  std::string error;
  return EndSession(what, interactive, error) || Failed(error);
}

bool TSysUtils::IsShownCaption(const std::string& Caption) {
  for (const char c : Caption) {
    if (static_cast<unsigned char>(c) > ' ' && c != 0x7F) return true;
  }
  return false;
}

void TSysUtils::GetWindowsCaptions(std::vector<std::string>& WindowsCaptionsList) {
  WindowsCaptionsList.clear();
  for (auto& title : ClientWindowTitles()) {
    if (IsShownCaption(title)) WindowsCaptionsList.push_back(std::move(title));
  }
}

std::string TSysUtils::FormatMacAddress(char Prefix, const unsigned char (&Address)[6]) {
  char text[20];
  std::snprintf(text, sizeof text, "%c,%02X:%02X:%02X:%02X:%02X:%02X", Prefix, Address[0],
                Address[1], Address[2], Address[3], Address[4], Address[5]);
  return text;
}

void TSysUtils::GetMacAddresses(std::vector<std::string>& List) {
  GetMacAddresses(List, "/sys/class/net");
}

void TSysUtils::GetMacAddresses(std::vector<std::string>& List, const std::string& SysClassNet) {
  List.clear();
  for (const auto& adapter : ListNetworkAdapters(SysClassNet)) {
    unsigned char address[6];
    bool zero = true;
    for (int i = 0; i < 6; ++i) {
      address[i] = adapter.Address[i];
      if (address[i] != 0) zero = false;
    }
    if (zero) continue;
    const char prefix = adapter.Kind == TAdapterKind::Ethernet   ? 'E'
                        : adapter.Kind == TAdapterKind::Wireless ? 'W'
                                                                 : 'U';
    List.push_back(FormatMacAddress(prefix, address));
  }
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
