/*
 * Makes and removes temporary folders and reads and writes whole files as raw bytes. A TTempDir
 * picks its folder once, in the constructor: through GLib where it is available, and on Windows by
 * trying random names. Its destructor deletes the whole tree.
 */
#include "support/files.h"

#ifndef _WIN32
#include <glib.h>
#endif

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace kru::test {

#ifdef _WIN32
// The Windows test programs have no GLib: a new folder of a random name, as g_dir_make_tmp makes.
TTempDir::TTempDir(const std::string& prefix) {
  std::random_device entropy;
  for (;;) {
    std::string name = prefix + "-";
    // Each pass appends six characters drawn from the 36 letters and digits; create_directory
    // returns false when the name is taken, so the loop tries a new one.
    for (int i = 0; i < 6; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[entropy() % 36];
    const fs::path candidate = fs::temp_directory_path() / PathFromUtf8(name);
    if (fs::create_directory(candidate)) {
      FPath = candidate;
      return;
    }
  }
}
#else
TTempDir::TTempDir(const std::string& prefix) {
  gchar* made = g_dir_make_tmp((prefix + "-XXXXXX").c_str(), nullptr);
  // Without a folder there is no path to keep, so the process ends here instead of going on.
  if (!made) std::abort();
  FPath = made;
  g_free(made);
}
#endif

TTempDir::~TTempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(FPath, ec);
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened yields an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void AppendAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteExecutable(const fs::path& p, const std::string& text, fs::perms mode) {
  WriteAll(p, text);
  // The replace option sets exactly `mode`, dropping whatever bits the file was created with.
  fs::permissions(p, mode, fs::perm_options::replace);
}

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  // Each char takes the low 8 bits of one mt19937 output, so the bytes depend only on `n` and the
  // seed.
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

}  // namespace kru::test
