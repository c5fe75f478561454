#include "platform/system/system_folders.h"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win32/system/wide_text.h"

namespace kru {
namespace {

// Windows folder paths end with its own separator, "\".
std::string KnownFolder(REFKNOWNFOLDERID id, const char* fallback) {
  wchar_t* path = nullptr;
  std::string folder = fallback;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = win32::Narrow(path);
  ::CoTaskMemFree(path);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace

// Windows has no mime.types files and no shared MIME database: the types of extensions are
// in the registry (HKEY_CLASSES_ROOT\.ext, "Content Type"), which the registry layer reads.
// No files, so the table carried by the program is used alone.
TMimeRegistrationFiles MimeRegistrationFiles() {
  return {};
}

std::string ProgramsDirPath() {
  return KnownFolder(FOLDERID_ProgramFiles, "C:\\Program Files\\");
}

// The desktop's application entries are the shortcuts of the Start menu for all users.
std::string SystemAppsDirPath() {
  return KnownFolder(FOLDERID_CommonPrograms,
                     "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\");
}

}  // namespace kru
