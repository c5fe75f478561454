#pragma once
// Temporary folders and whole-file reading and writing for tests.

#include <filesystem>
#include <string>

#include "shared/strings/utf8_path.h"

namespace kru::test {

namespace fs = std::filesystem;

// A private folder under the system's temporary folder, removed with everything in it.
class TTempDir {
 public:
  explicit TTempDir(const std::string& prefix = "kru-test");
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const fs::path& Path() const { return FPath; }
  fs::path operator/(const std::string& name) const { return FPath / PathFromUtf8(name); }

 private:
  fs::path FPath;
};

std::string ReadAll(const fs::path& p);
// Writes the file anew, creating the folders above it.
void WriteAll(const fs::path& p, const std::string& bytes);
void AppendAll(const fs::path& p, const std::string& bytes);
// Writes the file anew with these permission bits (default: a program anyone may run).
void WriteExecutable(const fs::path& p, const std::string& text,
                     fs::perms mode = static_cast<fs::perms>(0755));
// The same `n` bytes for the same seed.
std::string RandomBytes(std::size_t n, unsigned seed);

}  // namespace kru::test
