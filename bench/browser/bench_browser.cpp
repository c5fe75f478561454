// Serving from the archive against the bare engine loading from disk, in one
// run: cold start to the start page's first paint, a page of 1,000 small
// assets, and the resident size of the running application (all processes).
//   bench_browser [--runs N]     (starts its own Xvfb when there is no display)

#include <dirent.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "shared/archive/zip_writer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Number of distinct 4x4 PNG files on the assets page.
constexpr int kAssets = 1000;

// A spawned child together with the read end of the pipe carrying its standard output. -1 in
// either field means there is none, which is also what Stop leaves behind.
struct TChild {
  pid_t Pid = -1;
  int Out = -1;
};

// If the pipe fails, the returned child has no pid and no fd. poll ignores the negative fd, so
// WaitLine then simply runs out its time.
TChild Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  TChild child;
  child.Pid = ::fork();
  if (child.Pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    // The variables are set only in the forked child and add to the inherited environment.
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  child.Out = fds[0];
  return child;
}

// Waits for one line on the child's output; false on timeout or end.
bool WaitLine(const TChild& child, int seconds) {
  // A 100 ms poll keeps the deadline checked even while the child is silent. Reading one byte at a
  // time stops exactly at the first newline.
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  char c;
  while (Clock::now() < deadline) {
    pollfd p{child.Out, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      // read returning 0 means the child closed its output, so no line can come.
      if (::read(child.Out, &c, 1) != 1) return false;
      if (c == '\n') return true;
    }
  }
  return false;
}

// SIGTERM is followed by waitpid, so the child is reaped before its fd is closed and the struct is
// reset.
void Stop(TChild& child) {
  if (child.Pid > 0) {
    ::kill(child.Pid, SIGTERM);
    ::waitpid(child.Pid, nullptr, 0);
  }
  if (child.Out >= 0) ::close(child.Out);
  child = {};
}

// Resident size of a process and all its descendants, in KiB.
long TreeRssKiB(pid_t root) {
  // Maps every process id in /proc to its parent's id, taken from the stat line.
  std::map<pid_t, pid_t> parent;
  if (DIR* dir = ::opendir("/proc")) {
    while (dirent* e = ::readdir(dir)) {
      const pid_t pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // The command name in parentheses may itself contain ')', so the last one is used. In "123
      // (x) S 1 ...", close + 4 skips ") S " and lands on the parent id, 1.
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      parent[pid] = std::atoi(line.c_str() + close + 4);
    }
    ::closedir(dir);
  }
  long total = 0;
  for (const auto& [pid, ppid] : parent) {
    pid_t p = pid;
    while (p > 1 && p != root) p = parent.count(p) ? parent[p] : 0;
    if (p != root) continue;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // VmRSS is reported in kB, and processes that have ended since the scan simply contribute
      // nothing.
      if (line.rfind("VmRSS:", 0) == 0) total += std::atol(line.c_str() + 6);
    }
  }
  return total;
}

std::string PngBytes(int seed) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4);
  // The seed changes the fill value, so each of the 1,000 images has its own bytes. The low byte
  // is the alpha channel, which this RGB pixbuf has no use for.
  gdk_pixbuf_fill(pixbuf, 0x10203000u + static_cast<unsigned>(seed) * 0x100u + 0xff);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  // The PNG bytes are copied into the string before the GLib buffer is freed.
  std::string bytes(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

void Write(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // An empty set gives 0, which report treats as missing.
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path self = fs::canonical("/proc/self/exe");
  // argv[0] in the copied argument list is replaced with the resolved path of this executable
  // before the display wrapper is started with it. perror is reached only if execv fails.
  if (!std::getenv("DISPLAY")) {
    const std::string wrapper = std::string(KRU_SOURCE_DIR) + "/tests/support/with_display.sh";
    std::vector<char*> args = {const_cast<char*>(wrapper.c_str())};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args[1] = const_cast<char*>(self.c_str());
    args.push_back(nullptr);
    ::execv(wrapper.c_str(), args.data());
    std::perror("with_display.sh");
    return 1;
  }
  int runs = 5;
  // "--runs N" is read from anywhere in the arguments and is clamped to at least 1.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }
  const fs::path bin = self.parent_path();
  const std::string host = (bin / "bench_browser_host").string();
  const std::string bare = (bin / "bench_browser_bare").string();
  const std::string loader = (bin / "libkru_webview2_loader.so").string();
  const fs::path root =
      fs::temp_directory_path() / ("kru-bench-browser-" + std::to_string(::getpid()));
  // The work folder is named after the process id and emptied first, so leftovers cannot skew the
  // archive size or the data folders.
  fs::remove_all(root);

  // The same application on disk and in an archive.
  const std::string painted =
      "<script>addEventListener('load',()=>requestAnimationFrame(()=>requestAnimationFrame("
      "()=>{document.title='DONE'})))</script>";
  std::map<std::string, std::string> files;
  files["index.html"] =
      "<!doctype html><html><head><meta charset='utf-8'><title>start</title>"
      "<link rel='stylesheet' href='site.css'></head><body><h1>Start page</h1>"
      "<p>Measured from process start to the first frame.</p>" +
      painted + "</body></html>";
  files["site.css"] = "body{font-family:sans-serif;background:#f4f6fa}h1{color:#2f6fde}";
  std::string assets =
      "<!doctype html><html><head><meta charset='utf-8'><title>assets</title></head><body>";
  for (int i = 0; i < kAssets; ++i) {
    const std::string name = "assets/a" + std::to_string(i) + ".png";
    files[name] = PngBytes(i);
    assets += "<img src='" + name + "' width='4' height='4'>";
  }
  files["assets.html"] = assets + painted + "</body></html>";
  const fs::path zipPath = root / "app.zip";
  {
    fs::create_directories(root);
    kru::TZipWriter writer(zipPath, "pw");
    for (const auto& [name, data] : files) {
      // Every file goes both into the archive under app/ and onto disk, so both programs serve
      // identical bytes.
      writer.AddBytes("app/" + name, data);
      Write(root / "disk" / name, data);
    }
    writer.Finish();
  }
  // The archive size, in KiB, is allowed for in the memory goal.
  const auto archiveKiB = static_cast<long>(fs::file_size(zipPath) / 1024);

  // Launches our host on the archive. With exit set it quits on "DONE", otherwise it prints the
  // title and keeps running for the memory reading. channel=false turns the direct channel off
  // through the environment.
  auto ours = [&](const std::string& page, bool exit, bool channel = true) {
    std::vector<std::string> a = {host,
                                  "--loader",
                                  loader,
                                  "--zip",
                                  zipPath.string(),
                                  "--start",
                                  "file:///" + page,
                                  exit ? "--exit-on-title" : "--print-title",
                                  "DONE"};
    std::map<std::string, std::string> env = {
        {"WEBVIEW2_USER_DATA_FOLDER", (root / "data-ours").string()}};
    if (!channel) env["KRU_DIRECT_CHANNEL"] = "0";
    return Spawn(a, env);
  };
  auto oursWithoutChannel = [&](const std::string& page, bool exit) {
    return ours(page, exit, false);
  };
  // Launches the bare program on the same page loaded from disk, with its own data folder.
  auto theirs = [&](const std::string& page, bool exit) {
    std::vector<std::string> a = {bare,
                                  "--uri",
                                  "file://" + (root / "disk" / page).string(),
                                  "--data",
                                  (root / "data-bare").string(),
                                  "--print-title",
                                  "DONE"};
    if (exit) a.push_back("--exit");
    return Spawn(a, {});
  };
  // Milliseconds from process start to the page's "DONE".
  auto timeIt = [&](auto launch, const std::string& page) {
    // The clock starts before the fork, so the time covers process start, loading and the first
    // frame up to the printed line. A timeout gives -1.
    const auto start = Clock::now();
    TChild child = launch(page, true);
    const bool ok = WaitLine(child, 120);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    Stop(child);
    return ok ? ms : -1.0;
  };

  bool allMet = true;
  auto report = [&](const char* what, double oursValue, double bareValue, double ratioGoal,
                    const char* baseline = "bare") {
    const double ratio = bareValue > 0 ? oursValue / bareValue : 0;
    const bool met = oursValue > 0 && bareValue > 0 && ratio <= ratioGoal;
    allMet = allMet && met;
    std::printf("%-34s ours %8.1f ms   %s %8.1f ms   ratio %.3f (goal <= %.2f) %s\n", what,
                oursValue, baseline, bareValue, ratio, ratioGoal, met ? "met" : "MISSED");
  };

  // Warm the system's file cache for both programs first.
  timeIt(ours, "index.html");
  // These warm-up results are discarded.
  timeIt(theirs, "index.html");
  // Each pair is a page, its label and its goal ratio. The channel-off run is added only for the
  // start page.
  for (const auto& [page, label, goal] :
       {std::tuple{"index.html", "cold start to first paint", 1.15},
        std::tuple{"assets.html", "page with 1,000 small assets", 1.10}}) {
    const bool start = std::string(page) == "index.html";
    std::vector<double> a, b, c;
    // Ours and the bare program alternate within each run, so drift over time touches both
    // medians.
    for (int i = 0; i < runs; ++i) {
      a.push_back(timeIt(ours, page));
      b.push_back(timeIt(theirs, page));
      if (start) c.push_back(timeIt(oursWithoutChannel, page));
    }
    report(label, Median(a), Median(b), goal);
    if (start) {
      // The direct bridge channel is set up while the page starts: it must not cost start
      // time. Against the bare program, and against ours with the channel turned off.
      report("  the same, goal of the channel", Median(a), Median(b), 1.05);
      report("  the same, against no channel", Median(a), Median(c), 1.05, "without channel");
    }
  }

  // Resident size with the assets page shown.
  std::vector<double> rssOurs, rssBare;
  // Half as many samples as runs, at least one. For example, 5 runs gives 2 samples per program.
  for (int i = 0; i < std::max(1, runs / 2); ++i) {
    for (bool isOurs : {true, false}) {
      TChild child = isOurs ? ours("assets.html", false) : theirs("assets.html", false);
      // After DONE the page gets 500 ms before the whole process tree is measured. A child that
      // never prints is stopped without a sample.
      if (WaitLine(child, 120)) {
        ::usleep(500 * 1000);
        (isOurs ? rssOurs : rssBare).push_back(static_cast<double>(TreeRssKiB(child.Pid)));
      }
      Stop(child);
    }
  }
  const double extraKiB = Median(rssOurs) - Median(rssBare);
  // For example, an 800 KiB archive allows 800 + 15,360 = 16,160 KiB more than the bare program.
  const double allowedKiB = static_cast<double>(archiveKiB) + 15 * 1024;
  // With no sample on either side the goal is missed, rather than being passed on empty medians.
  const bool memMet = !rssOurs.empty() && !rssBare.empty() && extraKiB <= allowedKiB;
  allMet = allMet && memMet;
  std::printf(
      "%-34s ours %8.0f KiB  bare %8.0f KiB  extra %.0f KiB (goal <= archive %ld KiB + 15 MiB) "
      "%s\n",
      "resident size, all processes", Median(rssOurs), Median(rssBare), extraKiB, archiveKiB,
      memMet ? "met" : "MISSED");
  fs::remove_all(root);
  return allMet ? 0 : 1;
}
