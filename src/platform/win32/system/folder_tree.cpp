#include "platform/system/folder_tree.h"

#include <windows.h>

#include "platform/win32/system/wide_text.h"

namespace kru {
namespace {

// A link to a folder (a symbolic link or a junction) is a folder entry with a reparse point;
// removing it as a folder removes the link, never what it points to.
bool IsRealFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// POSIX removes a read-only file when its folder may be written; Windows first needs the
// attribute gone.
bool RemoveEntry(const std::wstring& path, DWORD attributes) {
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const auto remove = [&] {
    return folder ? ::RemoveDirectoryW(path.c_str()) != 0 : ::DeleteFileW(path.c_str()) != 0;
  };
  if (remove()) return true;
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return false;
  ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  return remove();
}

bool RemoveContent(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring child = folder + L"\\" + name;
    if (IsRealFolder(entry.dwFileAttributes) && !RemoveContent(child)) ok = false;
    if (!RemoveEntry(child, entry.dwFileAttributes)) ok = false;
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return ok;
}

}  // namespace

bool DeleteFolderTree(const std::string& folder) {
  std::wstring path = win32::Widen(folder);
  // A trailing separator would make the type test follow a link; "C:\" keeps its own.
  while (path.size() > 1 && (path.back() == L'/' || path.back() == L'\\') &&
         path[path.size() - 2] != L':')
    path.pop_back();
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !IsRealFolder(attributes)) return false;
  const bool ok = RemoveContent(path);
  return RemoveEntry(path, attributes) && ok;
}

}  // namespace kru
