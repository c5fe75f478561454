#include "platform/system/file_manager.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>

#include "platform/win32/system/system_message.h"
#include "platform/win32/system/wide_text.h"

// Explorer shows an existing item selected in its folder (SHOpenFolderAndSelectItems);
// otherwise, or when that is refused, the nearest existing folder is opened with "explore".
namespace kru {

namespace {

namespace fs = std::filesystem;

bool SelectInFolder(const std::wstring& item) {
  // The shell's calls need COM on this thread; one already started in another mode serves too.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool shown = false;
  if (PIDLIST_ABSOLUTE list = ::ILCreateFromPathW(item.c_str())) {
    shown = SUCCEEDED(::SHOpenFolderAndSelectItems(list, 0, nullptr, 0));
    ::ILFree(list);
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return shown;
}

fs::path NearestFolder(fs::path path) {
  std::error_code error;
  while (!fs::is_directory(path, error) && path.has_relative_path()) path = path.parent_path();
  return path;
}

}  // namespace

bool ShowInFileManager(const std::string& path, std::string& error) {
  std::error_code ignored;
  const fs::path full = fs::absolute(fs::path(win32::Widen(path)), ignored);
  if (fs::exists(full, ignored) && SelectInFolder(full.wstring())) return true;
  const std::wstring folder = NearestFolder(full).wstring();
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"explore";
  info.lpFile = folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (::ShellExecuteExW(&info)) return true;
  error = win32::SystemMessage(::GetLastError());
  return false;
}

}  // namespace kru
