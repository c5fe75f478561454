/*
 * Implements TSysUtils's desktop operations by handing each one to a platform helper for folders,
 * launching, ending the session, window titles or network adapters. Operations that can fail
 * return false through Failed, which stores a trimmed reason that LastErrorText reads back.
 * Successful calls leave the stored reason in place, so it always describes the most recent
 * failure.
 */
#include "shared/system/sys_utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/system/file_manager.h"
#include "platform/system/folder_tree.h"
#include "platform/system/network_adapters.h"
#include "platform/system/process.h"
#include "platform/system/session_manager.h"
#include "platform/system/shell_command.h"
#include "platform/system/user_folders.h"
#include "platform/system/window_list.h"
#include "shared/strings/utf8_path.h"

namespace kru {

namespace {

// There is one slot per thread, so a failure on one thread never overwrites the reason another
// thread reads.
thread_local std::string LastError;

// Returning false lets callers write `Helper(&error) || Failed(error)` and get both the result and
// the stored reason in one expression.
bool Failed(std::string reason) {
  LastError = TSysUtils::TrimErrorText(std::move(reason));
  return false;
}

// A URI scheme and its ":" start the text: a letter, then letters, digits, "+", "-" or ".".
bool IsUrl(const std::string& text) {
  const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !isAlpha(text[0])) return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return true;
    if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

std::string ErrorText(int error) {
  return std::generic_category().message(error);
}

// The error_code overload returns false instead of throwing, so a path that cannot be checked
// counts as missing.
bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(PathFromUtf8(path), error);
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
  return UserLocalDataDirPath();
}

bool TSysUtils::ShellExec(const std::string& FilePath, const std::string& Arguments) {
  // An empty path fails with the system's text for ENOENT.
  if (FilePath.empty()) return Failed(ErrorText(ENOENT));
  std::string error;
  // URLs are tested first, so a scheme-like text is never looked up as a program. Arguments are
  // used only on the program branch below, where the program path becomes argv[0] ahead of the
  // parsed words.
  if (IsUrl(FilePath)) return OpenWithDefaultHandler(FilePath, &error) || Failed(error);
  if (IsRunnableProgram(FilePath)) {
    std::vector<std::string> argv;
    if (!ParseParameters(Arguments, argv)) return Failed("The arguments cannot be parsed");
    argv.insert(argv.begin(), FilePath);
    return SpawnDetached(argv, &error) || Failed(error);
  }
  // Anything else, such as a document or folder, goes to ShellOpen, which records its own failure
  // reason.
  return ShellOpen(FilePath);
}

bool TSysUtils::ShellOpen(const std::string& FilePath) {
  std::string error;
  // Only local paths are checked in advance, so a missing file gives ENOENT's text rather than
  // whatever the default handler would report.
  if (!IsUrl(FilePath) && !Exists(FilePath)) {
    return Failed(ErrorText(ENOENT));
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
    // Example: "No such file or directory.\n" loses the newline and the period. Bytes at 0x80 and
    // above stop the trim, so UTF-8 text is kept whole.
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
  // Reboot is tested first, so it wins over the power-off bits. 0x3 restarts, 0x9 powers off, and
  // 0 or 0x4 alone logs off (0x4 without interaction).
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
    // Any byte above space other than DEL counts, so a caption of UTF-8 letters is shown and one
    // of only blanks and tabs is not.
    if (static_cast<unsigned char>(c) > ' ' && c != 0x7F) return true;
  }
  return false;
}

void TSysUtils::GetWindowsCaptions(std::vector<std::string>& WindowsCaptionsList) {
  WindowsCaptionsList.clear();
  for (auto& title : ClientWindowTitles()) {
    // Titles are moved out of the list ClientWindowTitles returned, and that list is discarded
    // after the loop.
    if (IsShownCaption(title)) WindowsCaptionsList.push_back(std::move(title));
  }
}

std::string TSysUtils::FormatMacAddress(char Prefix, const unsigned char (&Address)[6]) {
  // Twenty bytes hold the prefix, the comma, 17 characters of six hex pairs with colons, and the
  // terminator.
  char text[20];
  std::snprintf(text, sizeof text, "%c,%02X:%02X:%02X:%02X:%02X:%02X", Prefix, Address[0],
                Address[1], Address[2], Address[3], Address[4], Address[5]);
  return text;
}

void TSysUtils::GetMacAddresses(std::vector<std::string>& List) {
  // This reads the kernel's live interface folder. The other overload reads a copy of it instead.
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
    // An address made only of zero bytes produces no entry.
    if (zero) continue;
    const char prefix = adapter.Kind == TAdapterKind::Ethernet   ? 'E'
                        : adapter.Kind == TAdapterKind::Wireless ? 'W'
                                                                 : 'U';
    List.push_back(FormatMacAddress(prefix, address));
  }
}

bool TSysUtils::DeleteDirectory(const std::string& DirPath) {
  return DeleteFolderTree(DirPath);
}

}  // namespace kru
