/*
 * Helpers for the archive tests. TTempDir makes a uniquely named folder under the system temp
 * directory and deletes it, with everything in it, when it goes out of scope. ReadAll, WriteAll
 * and AppendAll read and write whole files as binary strings. RandomBytes gives the same content
 * for the same seed. Quote and Shell build and run POSIX shell command lines; Shell returns stdout
 * and stderr mixed in one string, together with an exit code.
 */
#pragma once
// Small helpers shared by the archive tests.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kru::test {

namespace fs = std::filesystem;

class TTempDir {
 public:
  TTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kru-archive-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the buffer becomes the real path. If it fails there
    // is no folder to work in, so the test aborts.
    if (!::mkdtemp(tmpl.data())) std::abort();
    FPath = tmpl;
  }
  ~TTempDir() {
    std::error_code ec;
    // Uses the error_code overload so the destructor cannot throw, even while cleanup fails during
    // stack unwinding.
    fs::remove_all(FPath, ec);
  }
  const fs::path& Path() const { return FPath; }
  fs::path operator/(const std::string& name) const { return FPath / name; }

 private:
  fs::path FPath;
};

inline std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const fs::path& p, const std::string& bytes) {
  // Creates any missing parent folders first. AppendAll does not, so it needs an existing folder.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void AppendAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  // Each byte is the low 8 bits of a 32-bit Mersenne Twister draw, so the same n and seed always
  // give the same string.
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

inline std::string Quote(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'') {
      // A single quote cannot appear inside single quotes. The code closes the quote, adds an
      // escaped quote, and reopens, so it's becomes 'it'\''s'.
      r += "'\\''";
    } else {
      r += c;
    }
  }
  return r + "'";
}

struct TRunResult {
  int ExitCode;
  std::string Output;  // stdout and stderr together
};

// Runs a shell command line with stdin from /dev/null.
inline TRunResult Shell(const std::string& commandLine) {
  TRunResult result{-1, {}};
  std::FILE* p = ::popen((commandLine + " </dev/null 2>&1").c_str(), "r");
  if (!p) return result;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) result.Output.append(buf, n);
  const int status = ::pclose(p);
  // A run ended by a signal reports 128 plus the signal number, as shells do. ExitCode stays -1
  // only when popen itself fails.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace kru::test
