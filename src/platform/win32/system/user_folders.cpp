#include "platform/system/user_folders.h"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/system/own_process.h"
#include "platform/win32/system/wide_text.h"

// The known folders of the user's profile. Windows paths end with its own separator, "\",
// as the system's folders do (system_folders.cpp).
namespace kru {
namespace {

std::string WithDelimiter(std::string path) {
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  return path;
}

std::string KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::string folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)))
    folder = win32::Narrow(path);
  ::CoTaskMemFree(path);
  return folder;
}

// The known folder, else `fallback` below the profile folder.
std::string UserFolder(REFKNOWNFOLDERID id, const char* fallback) {
  const std::string folder = KnownFolder(id);
  if (!folder.empty()) return WithDelimiter(folder);
  return WithDelimiter(KnownFolder(FOLDERID_Profile)) + fallback + "\\";
}

}  // namespace

// %TMP%, else %TEMP%, else the Windows folder's Temp, as GetTempPath answers.
std::string UserTempDirPath() {
  wchar_t path[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
  if (length == 0 || length > MAX_PATH) return "C:\\Windows\\Temp\\";
  return WithDelimiter(win32::Narrow(std::wstring_view(path, length)));
}

std::string UserDocumentsDirPath() {
  return UserFolder(FOLDERID_Documents, "Documents");
}

std::string UserDesktopDirPath() {
  return UserFolder(FOLDERID_Desktop, "Desktop");
}

std::string UserDownloadsDirPath() {
  const std::string dir = UserFolder(FOLDERID_Downloads, "Downloads");
  const std::string profile = WithDelimiter(KnownFolder(FOLDERID_Profile));
  return dir == profile ? dir + "Downloads\\" : dir;
}

// Roaming application data (%APPDATA%), where Linux has ~/.config.
std::string UserConfigDirPath() {
  return UserFolder(FOLDERID_RoamingAppData, "AppData\\Roaming");
}

// Local application data (%LOCALAPPDATA%), where Linux has ~/.local/share.
std::string UserLocalDataDirPath() {
  return UserFolder(FOLDERID_LocalAppData, "AppData\\Local");
}

std::string ExecutableDirPath() {
  const std::string exe = OwnExecutablePath();
  const std::size_t separator = exe.find_last_of("\\/");
  if (separator == std::string::npos) return "\\";
  return exe.substr(0, separator + 1);
}

}  // namespace kru
