#pragma once
// Helpers of the tests for files: names with characters from many scripts and what Windows
// itself sees on disk.

#include <filesystem>
#include <string>
#include <vector>

namespace kru::test {

// File names in UTF-8, from plain ASCII to characters beyond U+FFFF.
const std::vector<std::string>& NonAsciiNames();

// The path of `name` (UTF-8) in `folder`, converted by the Win32 layer.
std::filesystem::path PathIn(const std::filesystem::path& folder, const std::string& name);
// The path as the UTF-8 text the platform interfaces take.
std::string Utf8Of(const std::filesystem::path& path);

// The names in `folder` as FindFirstFileW reports them, in UTF-8, sorted.
std::vector<std::string> NamesOnDisk(const std::filesystem::path& folder);
bool Exists(const std::filesystem::path& path);

void WriteFile(const std::filesystem::path& path, const std::string& content);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace kru::test
