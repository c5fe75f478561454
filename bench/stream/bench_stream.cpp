// A 200 MB archive entry fetched by the page, once and five times at once,
// while the page keeps calling kru.hello(): the resident growth of this
// process (which serves the entry) and the bridge reply times meanwhile.
// Against it, the same bytes as a file fetched through file:// by a bare
// WebKitGTK page, once and five at once. Goals: growth under 64 MB, replies
// under 50 ms, at least half the throughput of file://. For comparison, the
// time and memory of extracting the entry whole on this thread.
// Without a display it runs itself again under tests/support/with_display.sh.

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_goals.h"
#include "bench_host.h"
#include "shared/archive/zip_writer.h"

namespace {

// 200 MiB, which is 209,715,200 bytes. SIZE in both pages becomes this number.
constexpr std::size_t kEntrySize = 200u * 1024 * 1024;
// 65,536 KiB, compared with differences of VmRSS readings, which are also in KiB.
constexpr long kGrowthGoalKiB = 64 * 1024;
constexpr double kReplyGoalMs = 50;

// Reads a fetched body to its end; both pages' DRAIN.
constexpr const char* kDrain = R"JS(async function drain(url) {
  const reader = (await fetch(url)).body.getReader();
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return total;
    total += value.length;
  }
}
)JS";

// DRAIN and SIZE are replaced in main before packing. phase(n) runs n drains at once while a
// pinger calls kru.hello() about every 5 ms. It returns [ms, reply count, median, 99th percentile,
// slowest, complete]; with 10 replies the 99th percentile index is floor(9.9) = 9, the slowest.
// The title steps through ready, phase:1, phase:5 and done:..., which main waits on. If no reply
// arrived, the median reads "undefined" and main's sscanf rejects the title.
constexpr const char* kPage = R"HTML(<!doctype html><html><body><script>
DRAINasync function phase(n) {
  const replies = [];
  let stop = false;
  const pinger = (async () => {
    while (!stop) {
      const t0 = performance.now();
      await kru.hello();
      replies.push(performance.now() - t0);
      await new Promise((r) => setTimeout(r, 5));
    }
  })();
  const t0 = performance.now();
  const totals = await Promise.all(Array.from({ length: n }, () => drain('data/big.bin')));
  const ms = performance.now() - t0;
  stop = true;
  await pinger;
  replies.sort((a, b) => a - b);
  const ok = totals.every((t) => t === SIZE);
  return [ms, replies.length, replies[Math.floor(replies.length / 2)],
          replies[Math.floor(replies.length * 0.99)], replies[replies.length - 1], ok];
}
(async function () {
  try {
    for (let i = 0; i < 20; i++) await kru.hello();
    document.title = 'ready';
    await new Promise((r) => setTimeout(r, 500));
    document.title = 'phase:1';
    const one = await phase(1);
    document.title = 'phase:5';
    const five = await phase(5);
    document.title = 'done:' + one.join(':') + ':' + five.join(':');
  } catch (e) {
    document.title = 'error:' + e;
  }
})();
</script></body></html>)HTML";

// The bare program's page: the same fetches of a file beside it, through file://.
constexpr const char* kBarePage = R"HTML(<!doctype html><html><body><script>
DRAINasync function phase(n) {
  const t0 = performance.now();
  const totals = await Promise.all(Array.from({ length: n }, () => drain('big.bin')));
  return [performance.now() - t0, totals.every((t) => t === SIZE)];
}
(async function () {
  try {
    const one = await phase(1);
    const five = await phase(5);
    document.title = 'bare:' + one.join(':') + ':' + five.join(':');
  } catch (e) {
    document.title = 'error:' + e;
  }
})();
</script></body></html>)HTML";

// The highest VmRSS seen by main's 20 ms timer. It is a global because that timer's lambda
// captures nothing.
long gPeakKiB = 0;

// One phase as parsed from the title. Numbers stay -1 until parsed. Ok holds the page's "true" or
// "false": %7[^:] writes at most 7 characters plus the terminator into the 8 bytes.
struct TPhase {
  double Ms = -1, Median = -1, P99 = -1, Max = -1;
  int Replies = 0;
  char Ok[8] = "";
};

// The bare page's two timings and whether both fetches returned all the bytes; Ok stays false if
// the title never parses.
struct TBareFetches {
  double OneMs = -1, FiveMs = -1;
  bool Ok = false;
};

// A bare WebKitGTK view fetching `bytes` from a file through file://, once and five at once.
TBareFetches BareFileFetches(const std::vector<std::uint8_t>& bytes) {
  // The process id in the folder name keeps two simultaneous runs apart.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kru-bench-stream-bare-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir / "big.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::string page = kBarePage;
    page.replace(page.find("DRAIN"), 5, kDrain);
    page.replace(page.find("SIZE"), 4, std::to_string(bytes.size()));
    std::ofstream(dir / "index.html", std::ios::binary) << page;
  }
  GtkWidget* view = webkit_web_view_new();
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
  // Static so the captureless handler, made a plain function pointer by the unary +, can write it.
  // Cleared because it outlives each call.
  static std::string title;
  title.clear();
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](GObject* v, GParamSpec*, gpointer) {
                     const char* t = webkit_web_view_get_title(WEBKIT_WEB_VIEW(v));
                     title = t ? t : "";
                   }),
                   nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  const std::string uri = "file://" + (dir / "index.html").string();
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
  // After 900 s without the prefix, the sscanf below fails and the result keeps its -1 times and
  // Ok false.
  kru::bench::WaitForTitlePrefix(title, "bare:", 900);
  TBareFetches result;
  char one[8] = "", five[8] = "";
  // The title is bare:oneMs:true:fiveMs:true, and %7[^:] stops at the next colon.
  if (std::sscanf(title.c_str(), "bare:%lf:%7[^:]:%lf:%7s", &result.OneMs, one, &result.FiveMs,
                  five) == 4)
    result.Ok = std::string(one) == "true" && std::string(five) == "true";
  else
    std::printf("bare page did not finish: \"%s\"\n", title.c_str());
  // Destroying the toplevel window also destroys the view it contains.
  gtk_widget_destroy(window);
  std::filesystem::remove_all(dir);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (!kru::bench::StartWithDisplay(argc, argv)) return 1;

  const auto zipPath = std::filesystem::temp_directory_path() /
                       ("kru-bench-stream-" + std::to_string(getpid()) + ".zip");
  std::vector<std::uint8_t> big(kEntrySize);
  // A fixed pattern: the cast keeps the low 8 bits of i * 131 >> 7; i = 100 gives 13100 >> 7 =
  // 102.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 131 >> 7);
  {
    std::string page = kPage;
    // find replaces only the first occurrence, and each placeholder appears once.
    page.replace(page.find("DRAIN"), 5, kDrain);
    page.replace(page.find("SIZE"), 4, std::to_string(kEntrySize));
    kru::TZipWriter writer(zipPath, "pw");
    writer.AddBytes("app/index.html", page);
    writer.AddBytes("app/data/big.bin", big);
    writer.Finish();
  }
  // The host reads the whole archive into memory when it is built, so the file can be deleted at
  // once.
  kru::bench::TBenchHost host(zipPath, "pw");
  std::filesystem::remove(zipPath);

  // ready comes after 20 hello calls, then the page idles 500 ms, so the baseline is taken before
  // any fetch.
  host.WaitForTitlePrefix("ready", 300);
  const long baseKiB = kru::bench::ResidentKiB();
  gPeakKiB = baseKiB;
  // The timer only fires while WaitForTitlePrefix runs the main loop, and it stays installed until
  // exit.
  g_timeout_add(
      20,
      [](gpointer) -> gboolean {
        gPeakKiB = std::max(gPeakKiB, kru::bench::ResidentKiB());
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  host.WaitForTitlePrefix("phase:5", 600);
  // phase:5 appears only after phase 1 has finished, so this peak covers phase 1. gPeakKiB is
  // never reset, so the five-fetch peak is the maximum over both phases.
  const long peakOneKiB = gPeakKiB;
  host.WaitForTitlePrefix("done", 900);
  const long peakFiveKiB = gPeakKiB;

  const std::string& title = host.Title();
  TPhase one, five;
  // rfind at 0 tests the prefix, and all 12 fields must be filled.
  if (title.rfind("done:", 0) != 0 ||
      std::sscanf(title.c_str(), "done:%lf:%d:%lf:%lf:%lf:%7[^:]:%lf:%d:%lf:%lf:%lf:%7s", &one.Ms,
                  &one.Replies, &one.Median, &one.P99, &one.Max, one.Ok, &five.Ms, &five.Replies,
                  &five.Median, &five.P99, &five.Max, five.Ok) != 12) {
    std::printf("page did not finish: \"%s\"\n", title.c_str());
    return 1;
  }
  const double mb = kEntrySize / 1048576.0;
  // Throughput is n * mb * 1000 / ms; for example 5 x 200 MB in 2500 ms is 400 MB/s. Growth is
  // measured from the same baseline for both phases.
  auto report = [&](const char* name, const TPhase& p, long peakKiB, int n) {
    std::printf(
        "%s: %d x %.0f MB in %.0f ms (%.0f MB/s), complete: %s; resident growth %.1f MB; "
        "%d bridge replies meanwhile, median %.1f ms, 99th percentile %.1f ms, slowest %.1f ms\n",
        name, n, mb, p.Ms, n * mb * 1000 / p.Ms, p.Ok, (peakKiB - baseKiB) / 1024.0, p.Replies,
        p.Median, p.P99, p.Max);
  };
  report("one fetch  ", one, peakOneKiB, 1);
  report("five at once", five, peakFiveKiB, 5);
  // Run after the host's phases so the two do not compete for the machine.
  const TBareFetches bare = BareFileFetches(big);
  big = {};
  const double oneRate = mb * 1000 / one.Ms, fiveRate = 5 * mb * 1000 / five.Ms;
  // If a bare timing is missing, the rate is -1 and the printed ratios turn negative. The goals
  // below also need bare.Ok, which is then false.
  const double bareOneRate = bare.OneMs > 0 ? mb * 1000 / bare.OneMs : -1;
  const double bareFiveRate = bare.FiveMs > 0 ? 5 * mb * 1000 / bare.FiveMs : -1;
  std::printf(
      "bare WebKitGTK, file://: one fetch %.0f ms (%.0f MB/s), five at once %.0f ms (%.0f MB/s), "
      "complete: %s; the archive's entry reached %.2f x and %.2f x that\n",
      bare.OneMs, bareOneRate, bare.FiveMs, bareFiveRate, bare.Ok ? "true" : "false",
      oneRate / bareOneRate, fiveRate / bareFiveRate);

  // What serving it whole meant: one extraction on this thread.
  const long beforeKiB = kru::bench::ResidentKiB();
  // The resident difference printed covers the whole extracted entry held in whole.
  const auto t0 = std::chrono::steady_clock::now();
  {
    kru::TBytes whole;
    host.Zip().TryExtractToStream("app/data/big.bin", whole);
    std::printf(
        "for comparison, extracting it whole on this thread: %.0f ms, %.1f MB more\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
        (kru::bench::ResidentKiB() - beforeKiB) / 1024.0);
  }
  // Incomplete data or a silent bridge means the work itself went wrong, so this exits 1, unlike a
  // missed goal.
  if (std::string(one.Ok) != "true" || std::string(five.Ok) != "true" || one.Replies == 0 ||
      five.Replies == 0) {
    std::printf("FAILED: an entry came out incomplete or no bridge call was answered meanwhile\n");
    return 1;
  }
  const std::string growthGoal =
      "resident growth under " + std::to_string(kGrowthGoalKiB / 1024) + " MB";
  const std::string replyGoal =
      "bridge replies under " + std::to_string(static_cast<int>(kReplyGoalMs)) + " ms";
  // ReportGoals returns 0 even when goals are missed. The goal texts point into locals that live
  // until this returns.
  return kru::bench::ReportGoals({
      {growthGoal.c_str(), peakFiveKiB - baseKiB < kGrowthGoalKiB},
      {replyGoal.c_str(), one.Max < kReplyGoalMs && five.Max < kReplyGoalMs},
      {"one fetch at least half the throughput of file:// in a bare program",
       bare.Ok && oneRate >= 0.5 * bareOneRate},
      {"five at once at least half the throughput of file:// in a bare program",
       bare.Ok && fiveRate >= 0.5 * bareFiveRate},
  });
}
