// File function benchmarks in a real window with the real engine:
//  1. files.writeTextFile and base64.decodeToFile with 50 MB of content: time from the page's
//     call to its reply against writing the same bytes with plain C++ in the same run (goal:
//     within 2x), and the growth of this process's peak resident memory during the call
//     (goal: under 4x the payload);
//  2. folders.listFiles of a tree of 100,000 files with allDirs true against find(1) on the
//     same tree (goal: within 2x).
// Each is also timed as a direct call of the module, without the engine in between.
// Without a display it runs itself again under tests/support/with_display.sh.

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_goals.h"
#include "bench_host.h"
#include "shared/archive/zip_writer.h"
#include "shared/bridge/browser_external_module.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPayload = 50u << 20;
constexpr int kDirs = 100;
constexpr int kFilesPerDir = 1000;

// The page waits for "go:<phase>" in its hash, runs the phase and reports "done:<phase>:<ms>"
// in its title; the bench measures memory around each phase.
constexpr const char* kPage = R"HTML(<!doctype html><html><body><script>
var text = null, base64 = null;
async function phase(name, dir) {
  var t0 = performance.now(), ok;
  try {
    if (name === "text") ok = await kru.files.writeTextFile({ filePath: dir + "/text.txt", contents: text });
    if (name === "base64") ok = await kru.base64.decodeToFile({ filePath: dir + "/data.bin", contents: base64 });
    if (name === "list") ok = (await kru.folders.listFiles({ dirPath: dir + "/tree", fileMask: "*.*", allDirs: true })).length;
  } catch (e) { ok = "error " + e; }
  document.title = "done:" + name + ":" + (performance.now() - t0) + ":" + ok;
}
window.addEventListener("hashchange", function () {
  var m = location.hash.match(/^#go:(\w+):(.*)$/);
  if (m) phase(m[1], decodeURIComponent(m[2]));
});
(function () {
  // 50 MB of text in lines of 99 characters, and 50 MB of Base64.
  var line = "abcdefghijklmnopqrstuvwxyz0123456789".repeat(3).slice(0, 99) + "\n";
  text = line.repeat(Math.ceil(PAYLOAD / line.length)).slice(0, PAYLOAD);
  base64 = "QUJD".repeat(PAYLOAD / 4);
  document.title = "ready";
})();
</script></body></html>)HTML";

// Starts a new peak: the kernel resets VmHWM to the current resident size.
void ResetPeak() {
  // Writing 5 must come right before the VmRSS baseline in RunPhase; otherwise VmHWM still holds
  // the peak from an earlier phase or from building the payloads.
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Milliseconds since from, as a fraction, read from the same steady clock that all the bench
// timings use.
double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The stream lives in its own block, so its destructor flushes and closes the file before the
// clock is read; the plain time covers open, write and close, like a call that replies only after
// the file is complete.
double PlainWrite(const fs::path& path, const std::string& bytes) {
  const auto t0 = Clock::now();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  return Ms(t0);
}

// Runs find through the shell, so the time includes starting the shell; output goes to /dev/null
// so printing the names is not timed; a nonzero exit status gives -1 instead of a time.
double TimeFind(const fs::path& tree) {
  const auto t0 = Clock::now();
  const std::string command = "find '" + tree.string() + "' -type f > /dev/null";
  if (std::system(command.c_str()) != 0) return -1;
  return Ms(t0);
}

// Only the last posted reply is kept, because DirectCall looks at the one reply to its single
// message; scripts and focus requests are dropped.
class TRecordingBrowser : public kru::IBridgeBrowser {
 public:
  void PostWebMessageAsJson(const std::string& json) override { last = json; }
  void ExecuteScript(const std::string&) override {}
  void FocusBrowser() override {}
  std::string last;
};

// One call straight into a module, without the engine: the runtime's own share.
double DirectCall(int id, const std::string& data, std::string& reply) {
  // A new module and browser for each call, so no state carries over between the three direct
  // calls.
  kru::TBrowserExternalModule module;
  TRecordingBrowser browser;
  module.SetBrowserForm(&browser);
  // The id goes into the message as given and uuid is fixed at "u"; data must already be valid
  // JSON, because it is pasted in unquoted.
  const std::string message =
      "{\"id\":" + std::to_string(id) + ",\"uuid\":\"u\",\"data\":" + data + "}";
  // Only WebMessageReceived is timed; building the message string, which copies the 50 MB payload,
  // stays outside the measurement.
  const auto t0 = Clock::now();
  module.WebMessageReceived("file:///index.html", "", message);
  const double ms = Ms(t0);
  // The first 80 characters are enough to show success or an error without copying a large reply.
  reply = browser.last.substr(0, 80);
  return ms;
}

// -1 in Ms or PeakGrowthKiB means the phase never reported; Result is the page's text after the
// time, for example "true" or a file count.
struct TPhase {
  double Ms = -1;
  long PeakGrowthKiB = -1;
  std::string Result;
};

TPhase RunPhase(kru::bench::TBenchHost& host, const std::string& name, const fs::path& dir) {
  TPhase phase;
  // Clearing the title first keeps the previous phase's "done:" title from ending this wait at
  // once.
  host.ClearTitle();
  ResetPeak();
  const long before = kru::bench::StatusKiB("VmRSS:");
  host.BrowserForm().EdgeBrowser().ExecuteScript("location.hash = '#go:" + name + ":" +
                                                 dir.string() + "';");
  host.WaitForTitlePrefix("done:" + name, 600);
  // Growth is the new peak minus the resident size at the start, so memory the page already holds
  // for its text and Base64 strings is not counted.
  phase.PeakGrowthKiB = kru::bench::StatusKiB("VmHWM:") - before;
  const std::string& title = host.Title();
  const std::string prefix = "done:" + name + ":";
  // On timeout or an unexpected title, the phase returns with Ms still -1, which fails the run in
  // main.
  if (title.rfind(prefix, 0) != 0) return phase;
  phase.Ms = std::atof(title.c_str() + prefix.size());
  // For "done:list:812.4:100000", atof reads 812.4 and stops at the colon; Result becomes
  // "100000", the text after the colon that follows the time.
  phase.Result = title.substr(title.find(':', prefix.size()) + 1);
  return phase;
}

}  // namespace

int main(int argc, char** argv) {
  if (!kru::bench::StartWithDisplay(argc, argv)) return 1;

  char pattern[] = "/tmp/kru-bench-files-XXXXXX";
  // g_mkdtemp fills in the XXXXXX of the writable array in place, so pattern holds the created
  // directory's name from here on.
  if (g_mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  // 100 folders of 1,000 files each; every temporary ofstream creates an empty file and closes it
  // at once.
  for (int d = 0; d < kDirs; ++d) {
    const fs::path sub = dir / "tree" / ("d" + std::to_string(d));
    fs::create_directories(sub);
    for (int f = 0; f < kFilesPerDir; ++f) {
      std::ofstream(sub / ("file" + std::to_string(f) + ".dat"));
    }
  }

  std::string page = kPage;
  // Each search starts from the beginning again, which works because the digits put in never
  // contain PAYLOAD.
  for (std::size_t p; (p = page.find("PAYLOAD")) != std::string::npos;) {
    page.replace(p, 7, std::to_string(kPayload));
  }
  const fs::path zipPath = dir / "app.zip";
  {
    kru::TZipWriter writer(zipPath, "pw");
    writer.AddBytes("app/index.html", page);
    writer.Finish();
  }
  kru::bench::TBenchHost host(zipPath, "pw");
  // "ready" means the page has built both 50 MB strings, so building them falls outside every
  // phase.
  host.WaitForTitlePrefix("ready", 300);

  // The same bytes the functions write, written plainly.
  std::string textBytes = "\xEF\xBB\xBF";
  {
    // The 107 characters cut to 99 give the same line as the page's three repeats sliced to 99.
    const std::string line = std::string(
        "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstu"
        "vwxyz0123456789abcdefghijklmnopqrstuvwxyz012345678");
    std::string text;
    while (text.size() < kPayload) text += line.substr(0, 99) + "\n";
    // 52,428,800 bytes in lines of 100 make exactly 524,288 lines, so the text ends in a newline
    // and the check below adds nothing; with the 3-byte BOM and a CR before each newline, the
    // total is 52,953,091 bytes.
    text.resize(kPayload);
    for (const char c : text) {
      if (c == '\n') {
        textBytes += "\r\n";
      } else {
        textBytes += c;
      }
    }
    if (textBytes.back() != '\n') textBytes += "\r\n";
  }
  std::string binBytes;
  // Base64 gives 3 bytes for each group of 4 characters, so the page's 13,107,200 groups give
  // 39,321,600 bytes.
  for (std::size_t i = 0; i < kPayload / 4; ++i) binBytes += "ABC";

  const double plainText = PlainWrite(dir / "plain-text.txt", textBytes);
  const double plainBin = PlainWrite(dir / "plain-data.bin", binBytes);
  const double findMs = TimeFind(dir / "tree");
  // find runs twice and the faster run counts, because the first may pay for reading the tree's
  // metadata from disk.
  const double findMs2 = TimeFind(dir / "tree");

  // The phases run one after another in this order; each waits for the page to report before the
  // next hash is set.
  const TPhase text = RunPhase(host, "text", dir);
  const TPhase base64 = RunPhase(host, "base64", dir);
  const TPhase list = RunPhase(host, "list", dir);
  // Only sizes are compared, not contents.
  const bool sameText = fs::file_size(dir / "text.txt") == textBytes.size();
  const bool sameBin = fs::file_size(dir / "data.bin") == binBytes.size();

  std::string reply;
  std::string data = "{\"filePath\":\"" + (dir / "direct.txt").string() + "\",\"contents\":\"";
  // Reserving up front keeps the appends from reallocating and copying a 50 MB string several
  // times.
  data.reserve(data.size() + kPayload + 8);
  {
    // In JSON the two characters backslash-n stand for one newline, so each appended piece carries
    // 101 text characters and one line break.
    const std::string line =
        "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqr"
        "stuvwxyz012\\n";
    while (data.size() < kPayload) data += line;
  }
  data += "\"}";
  const double directText = DirectCall(30003, data, reply);
  data = "{\"filePath\":\"" + (dir / "direct.bin").string() + "\",\"contents\":\"";
  data.reserve(kPayload + 200);
  for (std::size_t i = 0; i < kPayload / 4; ++i) data += "QUJD";
  data += "\"}";
  const double directBase64 = DirectCall(90001, data, reply);
  // The 50 MB request is freed before the listing call, so it does not stay in memory.
  data.clear();
  data.shrink_to_fit();
  const double directList = DirectCall(
      40004,
      "{\"dirPath\":\"" + (dir / "tree").string() + "\",\"fileMask\":\"*.*\",\"allDirs\":true}",
      reply);

  // 50 MB is 51,200 KiB; the memory goals compare growth against four times this number.
  const double payloadKiB = kPayload / 1024.0;
  std::printf("plain C++ write: text %.1f ms, binary %.1f ms; find: %.1f ms (again %.1f ms)\n",
              plainText, plainBin, findMs, findMs2);
  std::printf(
      "files.writeTextFile 50 MB:  %.1f ms from call to reply (%.2f x plain), peak memory growth "
      "%.1f MiB (%.2f x payload), result %s, same size %s; the handler alone %.1f ms\n",
      text.Ms, text.Ms / plainText, text.PeakGrowthKiB / 1024.0, text.PeakGrowthKiB / payloadKiB,
      text.Result.c_str(), sameText ? "yes" : "no", directText);
  std::printf(
      "base64.decodeToFile 50 MB:  %.1f ms from call to reply (%.2f x plain), peak memory growth "
      "%.1f MiB (%.2f x payload), result %s, same size %s; the handler alone %.1f ms\n",
      base64.Ms, base64.Ms / plainBin, base64.PeakGrowthKiB / 1024.0,
      base64.PeakGrowthKiB / payloadKiB, base64.Result.c_str(), sameBin ? "yes" : "no",
      directBase64);
  const double findBest = std::min(findMs, findMs2);
  std::printf(
      "folders.listFiles %d files: %.1f ms from call to reply (%.2f x find), %s files; the "
      "handler alone %.1f ms (%.2f x find)\n",
      kDirs * kFilesPerDir, list.Ms, list.Ms / findBest, list.Result.c_str(), directList,
      directList / findBest);

  // A failed run still removes the temporary tree before exiting; the error_code form of
  // remove_all keeps a removal failure from throwing.
  const bool ran = text.Ms > 0 && base64.Ms > 0 && list.Ms > 0 && sameText && sameBin;
  if (!ran) std::printf("FAILED: a phase gave no time or the files came out with other sizes\n");
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (!ran) return 1;
  return kru::bench::ReportGoals({
      {"writeTextFile within 2x plain C++", text.Ms <= 2 * plainText},
      {"decodeToFile within 2x plain C++", base64.Ms <= 2 * plainBin},
      {"writeTextFile memory growth under 4x the payload", text.PeakGrowthKiB < 4 * payloadKiB},
      {"decodeToFile memory growth under 4x the payload", base64.PeakGrowthKiB < 4 * payloadKiB},
      {"listFiles within 2x find", list.Ms <= 2 * findBest},
  });
}
