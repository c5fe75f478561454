// Packing speed: `kestrune pack` against `zip -0 -r -P` on the same generated
// folder (about 100 MB in a few thousand files), in one run.
//
//   bench_pack [--size-mb N] [--files N] [--runs N]

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "shared/archive/calculations.h"

namespace fs = std::filesystem;

namespace {

// Wraps a string in single quotes for the shell, turning each embedded quote into '\'' (close,
// escaped quote, reopen), so a path with spaces or quotes stays one word; for example it's becomes
// 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// Returns the wall time of one shell command in seconds, shell start-up included. Any failure ends
// the whole benchmark with exit code 1, so a returned time always comes from a successful run.
double TimeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const auto end = std::chrono::steady_clock::now();
  // -1 means the shell could not be started, and a child ended by a signal fails WIFEXITED.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "command failed: %s\n", command.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(end - start).count();
}

// The fixed seed gives the same folder on every run, so results compare across machines and runs.
void Generate(const fs::path& project, std::uint64_t totalBytes, int files) {
  std::mt19937_64 rng(42);
  {
    std::ofstream ini(project / "kru.ini", std::ios::binary);
    ini << "[App]\r\nID=bench.pack\r\nName=Bench\r\nDirName=web\r\n";
  }
  fs::create_directories(project / "web");
  std::ofstream(project / "web" / "index.html", std::ios::binary) << "<p>bench</p>";
  // The average bytes per file, rounded down; for 100 MB in 3000 files it is 104857600 / 3000 =
  // 34952.
  const std::uint64_t average = totalBytes / static_cast<std::uint64_t>(files);
  // The random bytes are made once and each file is a slice of them, which is cheaper than drawing
  // fresh bytes per file.
  std::vector<char> buffer(2 * average + 1);
  for (char& c : buffer) c = static_cast<char>(rng());
  for (int i = 0; i < files; ++i) {
    const fs::path dir =
        project / "web" / ("dir" + std::to_string(i % 40)) / ("sub" + std::to_string(i % 7));
    fs::create_directories(dir);
    // Uniform in [0, 2 * average], so the mean is about the average and the total lands near
    // totalBytes; a file may be empty.
    const std::size_t size = static_cast<std::size_t>(rng() % (2 * average + 1));
    // The offset lies in [0, buffer.size() - size], so the slice never runs past the buffer; size
    // is at most buffer.size() - 1, so the range is never zero.
    const std::size_t offset = static_cast<std::size_t>(rng() % (buffer.size() - size + 1));
    std::ofstream out(dir / ("file" + std::to_string(i) + ".bin"), std::ios::binary);
    out.write(buffer.data() + offset, static_cast<std::streamsize>(size));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t sizeMb = 100;
  int files = 3000;
  int runs = 3;
  // Flags are read in pairs, and an unknown flag or a lone trailing word is ignored. A non-numeric
  // value parses as 0 and is rejected just below.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--size-mb") sizeMb = std::strtoull(argv[i + 1], nullptr, 10);
    if (a == "--files") files = std::atoi(argv[i + 1]);
    if (a == "--runs") runs = std::atoi(argv[i + 1]);
  }
  if (files < 1 || runs < 1 || sizeMb < 1) {
    std::fprintf(stderr, "usage: bench_pack [--size-mb N] [--files N] [--runs N]\n");
    return 2;
  }
  if (std::system("command -v zip >/dev/null") != 0) {
    std::fprintf(stderr, "bench_pack: the zip program is needed\n");
    return 1;
  }

  std::string tmpl = (fs::temp_directory_path() / "kru-bench-pack-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, which is why it gets the string's writable buffer.
  if (!::mkdtemp(tmpl.data())) return 1;
  const fs::path root = tmpl;
  const fs::path project = root / "project";
  fs::create_directories(project);
  Generate(project, sizeMb * 1024 * 1024, files);
  fs::copy_file("/bin/true", root / "runtime");
  {
    std::ofstream loader(root / "loader.so", std::ios::binary);
    loader << "loader";
  }
  // zip gets the same password the packer uses, so both do comparable encryption work.
  const std::string password = kru::ArchivePassword();

  const std::string pack = Quote(KRU_KESTRUNE_PATH) + " pack " + Quote(project.string()) + " -o " +
                           Quote((root / "packed").string()) + " --runtime " +
                           Quote((root / "runtime").string()) + " --loader " +
                           Quote((root / "loader.so").string()) + " >/dev/null";
  const std::string zip = "cd " + Quote(project.string()) +
                          " && rm -f ../ref.zip && zip -q -0 -r -P " + Quote(password) +
                          " ../ref.zip kru.ini web";
  TimeCommand(zip);  // warms the page cache for both
  // The 1e9 start values lose to any real time, so each best is the minimum over all runs.
  double bestPack = 1e9, bestZip = 1e9;
  for (int r = 0; r < runs; ++r) {  // interleaved, so both see the same machine load
    bestPack = std::min(bestPack, TimeCommand(pack));
    bestZip = std::min(bestZip, TimeCommand(zip));
  }
  const double mb = static_cast<double>(sizeMb);
  std::printf("folder: %llu MB in %d files, best of %d runs\n",
              static_cast<unsigned long long>(sizeMb), files, runs);
  // The rate uses the requested size, not the bytes actually written.
  std::printf("kestrune pack     : %7.3f s  %7.1f MB/s\n", bestPack, mb / bestPack);
  std::printf("zip -0 -r -P      : %7.3f s  %7.1f MB/s\n", bestZip, mb / bestZip);
  const double ratio = bestPack / bestZip;
  // For example, pack 1.8 s against zip 1.6 s gives 1.125, which is ok. The exit code is 0 either
  // way.
  std::printf("ratio pack / zip  : %7.2f  (goal: at most 1.20) %s\n", ratio,
              ratio <= 1.2 ? "ok" : "SLOWER THAN THE GOAL");
  std::error_code ec;
  // The error_code form keeps a failed cleanup from throwing.
  fs::remove_all(root, ec);
  return 0;
}
