// The data folder lies below %LOCALAPPDATA%, whose security admits the user (and the system
// and administrators) only; folders made there inherit it, so no access is taken away here.
// Files have no POSIX modes: `mode` of ReplaceFileWith is not used.
#include "platform/system/private_files.h"

#include <windows.h>

#include <algorithm>

#include "platform/system/random_bytes.h"
#include "platform/win32/system/wide_text.h"

namespace kru {

namespace {

// Trailing slashes go, but a drive root keeps its own. For example, "C:\data\\" becomes "C:\data",
// while "C:\" and a lone "\" stay as they are.
std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (path.size() > 1 && (path.back() == L'/' || path.back() == L'\\') &&
         !(path.size() == 3 && path[1] == L':'))
    path.pop_back();
  return path;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Parents are made first, by recursion. For "C:\a\b" the parent is "C:\a", whose parent "C:\"
// already exists and stops the descent. An empty path is a failure.
bool MakeFolders(const std::wstring& folder) {
  if (folder.empty() || IsFolder(folder)) return !folder.empty();
  const std::size_t separator = folder.find_last_of(L"/\\");
  if (separator != std::wstring::npos && separator > 0) {
    const std::wstring parent = WithoutTrailingSeparators(folder.substr(0, separator + 1));
    // The comparison keeps a path whose parent trims back to itself from recursing forever.
    if (parent != folder && !MakeFolders(parent)) return false;
  }
  // A folder made meanwhile by another process counts as success.
  return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

// The parents may already exist or be made here. Only the last folder decides between Created and
// Existed, and an existing non-folder there gives Failed.
TFolderResult EnsurePrivateFolder(const std::string& path) {
  const std::wstring folder = WithoutTrailingSeparators(win32::Widen(path));
  if (folder.empty()) return TFolderResult::Failed;
  const std::size_t separator = folder.find_last_of(L"/\\");
  // A separator at position 0 means the parent is the drive's root, which is not made.
  if (separator != std::wstring::npos && separator > 0 &&
      !MakeFolders(WithoutTrailingSeparators(folder.substr(0, separator + 1))))
    return TFolderResult::Failed;
  if (CreateDirectoryW(folder.c_str(), nullptr)) return TFolderResult::Created;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return TFolderResult::Failed;
  return IsFolder(folder) ? TFolderResult::Existed : TFolderResult::Failed;
}

bool FileHoldsExactly(const std::string& path, std::string_view content) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which is then no regular file.
  HANDLE file = CreateFileW(win32::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  // The size is compared before reading, so a file of another length is rejected without reading
  // any of it.
  bool same =
      GetFileInformationByHandle(file, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
      ((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) ==
          content.size();
  std::string buffer(64 * 1024, '\0');
  std::size_t at = 0;
  while (same && at < content.size()) {
    DWORD read = 0;
    // A failed read, an early end (0 bytes), more bytes than expected or any difference ends the
    // comparison with false.
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) ||
        read == 0 || at + read > content.size() ||
        content.compare(at, read, std::string_view(buffer.data(), read)) != 0) {
      same = false;
      break;
    }
    at += read;
  }
  CloseHandle(file);
  return same;
}

bool ReplaceFileWith(const std::string& path, std::string_view content, unsigned /*mode*/) {
  const std::wstring target = win32::Widen(path);
  // The temporary file lies beside the target, so the move is a rename within one folder.
  // CREATE_NEW refuses to reuse a file that already has that name.
  const std::wstring temporary = target + L"." + win32::Widen(RandomFileNamePart()) + L".tmp";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = true;
  std::size_t at = 0;
  while (written && at < content.size()) {
    // Each call is given at most 1 GiB, which fits its DWORD count.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - at, 1u << 30));
    DWORD done = 0;
    // A write that reports 0 bytes stops the loop rather than repeating forever.
    written = WriteFile(file, content.data() + at, chunk, &done, nullptr) && done > 0;
    at += done;
  }
  // Flushed before the rename, so the target's name points at content already on disk. The flush
  // runs even after a failed write.
  written = FlushFileBuffers(file) && written;
  CloseHandle(file);
  // Moving over a link replaces the link, never what it points to.
  if (written && MoveFileExW(temporary.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  // On any failure the target is left untouched and the temporary file is removed.
  DeleteFileW(temporary.c_str());
  return false;
}

bool RemoveFile(const std::string& path) {
  const std::wstring file = win32::Widen(path);
  const DWORD attributes = GetFileAttributesW(file.c_str());
  // A path that is already absent counts as removed.
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  // The read-only flag is cleared first, since DeleteFileW refuses a read-only file.
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(file.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  // A file that is gone after a failed delete still counts as removed.
  return DeleteFileW(file.c_str()) || GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES;
}

std::size_t MaxFileNameLength(const std::string& folder) {
  // The volume's limit counts UTF-16 units; a name of that many bytes is within it.
  std::wstring path = win32::Widen(folder);
  wchar_t root[MAX_PATH + 1] = {};
  DWORD maxComponent = 0;
  // When the volume lookup fails for the path, its last component is dropped and the lookup tried
  // again. The loop stops at a path with no separator left.
  while (!path.empty() && !GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1)) {
    const std::size_t separator = path.find_last_of(L"/\\");
    if (separator == std::wstring::npos) break;
    path.resize(separator);
  }
  if (root[0] != L'\0' &&
      GetVolumeInformationW(root, nullptr, 0, nullptr, &maxComponent, nullptr, nullptr, 0) &&
      maxComponent > 0)
    return maxComponent;
  // Used when no volume root was found or the volume reports no limit.
  return 255;
}

std::size_t MaxEnvironmentEntryLength() {
  return 32766;  // a variable holds at most 32,767 characters, its terminating zero included
}

}  // namespace kru
