// What a person downloads: the packed size of a "hello" application and of the example
// application, and the runtime and engine library every package carries. Ends with exit
// code 1 when a goal is missed.
//
//   bench_size

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Quotes a string for the shell in the same way as bench_pack: each ' becomes '\'' inside single
// quotes.
std::string Quote(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Packs with the configured runtime and loader and discards the packer's output. Any non-zero
// status ends the benchmark with exit code 1, so a returned size always comes from a finished
// package file.
std::uintmax_t Pack(const fs::path& project, const fs::path& output) {
  const std::string command = Quote(KRU_KESTRUNE_PATH) + " pack " + Quote(project.string()) +
                              " -o " + Quote(output.string()) + " --runtime " +
                              Quote(KRU_RUNTIME_PATH) + " --loader " + Quote(KRU_LOADER_PATH) +
                              " >/dev/null";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "packing %s failed\n", project.c_str());
    std::exit(1);
  }
  return fs::file_size(output);
}

bool Report(const char* what, std::uintmax_t bytes, std::uintmax_t goal) {
  // A goal of 0 means the line is printed with no goal and always counts as ok. Otherwise the size
  // must be strictly under the goal; for example 1,500,000 bytes against 2 * kMB is ok.
  const bool ok = goal == 0 || bytes < goal;
  std::printf("%-34s %9.2f MB", what, static_cast<double>(bytes) / 1e6);
  if (goal != 0)
    std::printf("  (goal: under %.0f MB) %s", static_cast<double>(goal) / 1e6,
                ok ? "ok" : "LARGER THAN THE GOAL");
  std::printf("\n");
  return ok;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/kru-bench-size-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const fs::path root = tmpl;
  const fs::path hello = root / "hello";
  Write(hello / "kru.ini", "[App]\nID=bench.hello\nName=Hello\nDirName=app\n");
  Write(hello / "app" / "index.html", "<!doctype html><title>Hello</title><p>Hello, world.</p>\n");

  // Decimal megabytes, matching the division by 1e6 in Report.
  constexpr std::uintmax_t kMB = 1000 * 1000;
  // Using &= instead of stopping at the first miss keeps every line printed.
  bool ok = true;
  ok &= Report("runtime (KestruneRuntime)", fs::file_size(KRU_RUNTIME_PATH), 1 * kMB);
  ok &= Report("engine library", fs::file_size(KRU_LOADER_PATH), 0);
  ok &= Report("packed \"hello\"", Pack(hello, root / "hello.out"), 2 * kMB);
  ok &= Report("packed example application", Pack(KRU_EXAMPLE_DIR, root / "example.out"), 0);
  std::error_code ec;
  fs::remove_all(root, ec);
  return ok ? 0 : 1;
}
