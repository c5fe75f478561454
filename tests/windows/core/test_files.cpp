/*
 * Helpers shared by the Windows core tests: paths built from UTF-8 names and turned back into
 * UTF-8, folder listings and existence checks through the Win32 calls, and whole files written and
 * read through the platform layer. Every conversion goes through win32::Widen and Narrow, so the
 * tests see names in the same form as the platform code does.
 */
#include "tests/windows/core/test_files.h"

#include <windows.h>

#include <algorithm>

#include "platform/system/native_file.h"
#include "platform/win32/system/wide_text.h"

namespace kru::test {

const std::vector<std::string>& NonAsciiNames() {
  static const std::vector<std::string> names = {"plain.txt",         "Grüße aus Köln.txt",
                                                 "Ελληνικά.dat",      "日本語のファイル",
                                                 "emoji 😀 name.json", "Ünïcödé-ß-€"};
  return names;
}

// The name is widened first, so std::filesystem::path never reads the UTF-8 bytes in the active
// code page.
std::filesystem::path PathIn(const std::filesystem::path& folder, const std::string& name) {
  return folder / std::filesystem::path(win32::Widen(name));
}

std::string Utf8Of(const std::filesystem::path& path) {
  return win32::Narrow(path.native());
}

std::vector<std::string> NamesOnDisk(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileW((folder.native() + L"\\*").c_str(), &entry);
  // A folder that is missing or cannot be listed yields an empty list.
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    // FindFirstFileW also reports "." and ".."; they are skipped.
    if (name != L"." && name != L"..") names.push_back(win32::Narrow(name));
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

bool Exists(const std::filesystem::path& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  TNativeFile file(path, TNativeFile::TMode::CreateOrTruncate);
  file.WriteAll(content.data(), content.size());
}

std::string ReadFile(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  ReadWholeFile(path, bytes);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace kru::test
