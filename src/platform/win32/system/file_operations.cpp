#include "platform/system/file_operations.h"

#include <windows.h>
// windows.h names the W function DeleteFile; here it is ours.
#undef DeleteFile

#include <cstring>

#include "platform/win32/system/wide_text.h"

namespace kru {

namespace {

bool Usable(const std::string& path) {
  return !path.empty() && path.find('\0') == std::string::npos;
}

// The attributes of what the path names, a link followed to its target.
DWORD AttributesFollowing(const std::string& path) {
  if (!Usable(path)) return INVALID_FILE_ATTRIBUTES;
  const std::wstring wide = win32::Widen(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return attributes;
  HANDLE target =
      ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;  // a dangling link
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = ::GetFileInformationByHandle(target, &info) != FALSE;
  ::CloseHandle(target);
  return known ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

// A folder met on the way that cannot be opened for a reason other than the user's rights
// or its disappearance leaves the listing incomplete.
bool SkippableOpenError(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_FILE_NOT_FOUND ||
         error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ||
         error == ERROR_CANT_ACCESS_FILE;
}

void NoteFailure(TFileListing& listing, const std::string& folder, DWORD error) {
  if (listing.Failure.empty()) {
    listing.Failure =
        "Cannot list the folder \"" + folder + "\": " + std::strerror(win32::ErrnoOf(error));
  }
}

// Lists the folder `prefix` names (it ends with "/"). False when it cannot be opened; the
// error is then GetLastError().
bool ListInto(const std::string& prefix, bool recursive,
              const std::function<bool(std::string_view)>& matches, TFileListing& listing) {
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileExW(win32::Widen(prefix + "*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    const std::string name = win32::Narrow(found.cFileName);
    if (name == "." || name == "..") continue;
    const DWORD attributes = found.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A link or junction to a folder is not entered.
      if (!recursive || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
      const std::string childPrefix = prefix + name + "/";
      if (!ListInto(childPrefix, recursive, matches, listing)) {
        const DWORD error = ::GetLastError();
        if (!SkippableOpenError(error)) NoteFailure(listing, childPrefix, error);
      }
      continue;
    }
    if (matches(name)) listing.Files.push_back(prefix + name);
  } while (::FindNextFileW(find, &found));
  const DWORD error = ::GetLastError();
  if (error != ERROR_NO_MORE_FILES) NoteFailure(listing, prefix, error);
  ::FindClose(find);
  return true;
}

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

}  // namespace

bool FileExists(const std::string& path) {
  const DWORD attributes = AttributesFollowing(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const std::string& path) {
  const DWORD attributes = AttributesFollowing(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A link to a folder is itself a folder entry on Windows, removed as one. A read-only file is
// removed as on Linux, where only the folder's rights count.
bool DeleteFile(const std::string& path) {
  if (!Usable(path)) return false;
  const std::wstring wide = win32::Widen(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && ::RemoveDirectoryW(wide.c_str());
  }
  if (::DeleteFileW(wide.c_str())) return true;
  if (!(attributes & FILE_ATTRIBUTE_READONLY) || ::GetLastError() != ERROR_ACCESS_DENIED)
    return false;
  ::SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (::DeleteFileW(wide.c_str())) return true;
  ::SetFileAttributesW(wide.c_str(), attributes);
  return false;
}

bool CreateDir(const std::string& path) {
  if (!Usable(path)) return false;
  return ::CreateDirectoryW(win32::Widen(path).c_str(), nullptr) || DirExists(path);
}

bool ForceDirectories(const std::string& path) {
  if (!Usable(path)) return false;
  if (DirExists(path)) return true;
  std::string parent = path;
  while (parent.size() > 1 && IsSeparator(parent.back())) parent.pop_back();
  const std::size_t separator = parent.find_last_of("/\\");
  if (separator != std::string::npos && separator > 0) {
    if (!ForceDirectories(parent.substr(0, separator))) return false;
  }
  return CreateDir(path);
}

std::optional<TFileListing> ListFiles(const std::string& dirPath, bool recursive,
                                      const std::function<bool(std::string_view name)>& matches) {
  if (!DirExists(dirPath)) return std::nullopt;
  std::string prefix = dirPath;
  while (prefix.size() > 1 && IsSeparator(prefix.back())) prefix.pop_back();
  if (!IsSeparator(prefix.back())) prefix.push_back('/');
  TFileListing listing;
  if (!ListInto(prefix, recursive, matches, listing)) {
    // A folder that exists but the user may not read lists nothing.
    const DWORD error = ::GetLastError();
    if (!SkippableOpenError(error)) NoteFailure(listing, dirPath, error);
  }
  return listing;
}

}  // namespace kru
