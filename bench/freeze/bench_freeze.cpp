// The window and the bridge while large work runs, in a real window with the real engine.
// The page calls kru.hello() one call after another and times each reply while:
//  0. nothing else runs (the machine's own noise, for comparison);
//  1. a command writes 100 MB of output (refused at the output limit);
//  2. a command writes 30 MB of output (under the limit: collected and delivered);
//  3. a sandboxed frame, which has no bridge, posts 20 messages of 50 MB each.
// Alongside, the main loop's longest gap between two ticks of a 5 ms timer shows how long
// the window could not repaint or answer.
// Without a display it runs itself again under tests/support/with_display.sh.

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_goals.h"
#include "bench_host.h"
#include "shared/archive/zip_writer.h"

namespace {

// The page times each kru.hello() call in a loop while a promise is pending, and for at least two
// seconds, and sums up each phase as "count,p95,max". For 40 sorted times the p95 index is
// floor(40 × 0.95) = 38. It announces each phase in the title as it starts and ends with "done|"
// followed by seven fields split by "|". The sandboxed frame posts straight to
// window.chrome.webview with a bridge-style message, so the host must receive and turn away
// messages that have no bridge behind them.
constexpr const char* kPage = R"HTML(<!doctype html><html><body><script>
function stats(list) {
  var sorted = list.slice().sort(function (a, b) { return a - b; });
  var p95 = sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))];
  return sorted.length + "," + p95.toFixed(1) + "," + sorted[sorted.length - 1].toFixed(1);
}
// Replies to kru.hello() while `work` runs, for two seconds at least.
async function during(work) {
  var settled = false, outcome = "";
  work.then(function (v) { outcome = "resolved " + String(v).length; },
            function (e) { outcome = "rejected"; }).then(function () { settled = true; });
  var times = [], t0 = performance.now();
  while (!settled || performance.now() - t0 < 2000) {
    var s = performance.now();
    await kru.hello();
    times.push(performance.now() - s);
  }
  return { stats: stats(times), outcome: outcome, ms: performance.now() - t0 };
}
function flood() {
  return new Promise(function (resolve) {
    window.addEventListener("message", function (e) { if (e.data === "flood-done") resolve(); });
    var frame = document.createElement("iframe");
    frame.setAttribute("sandbox", "allow-scripts");
    frame.srcdoc = "<script>(async function () {" +
      "var big = 'x'.repeat(50000000);" +
      "for (var i = 0; i < 20; i++) {" +
      "  window.chrome.webview.postMessage({ id: 10001, uuid: 'f' + i, data: { s: big } });" +
      "  await new Promise(function (r) { setTimeout(r, 20); });" +
      "}" +
      "parent.postMessage('flood-done', '*');" +
      "})();<\/script>";
    document.body.appendChild(frame);
  });
}
(async function () {
  try {
    for (var i = 0; i < 50; i++) await kru.hello();
    document.title = "phase:idle";
    var idle = await during(Promise.resolve());
    document.title = "phase:big";
    var big = await during(kru.shell.command({ command: "head -c 100000000 /dev/zero | tr '\\0' x" }));
    document.title = "phase:medium";
    var medium = await during(kru.shell.command({ command: "head -c 30000000 /dev/zero | tr '\\0' x" }));
    document.title = "phase:flood";
    var flooded = await during(flood());
    document.title = "done|" + [idle.stats, big.stats, big.outcome, medium.stats, medium.outcome,
                                flooded.stats, flooded.ms.toFixed(0)].join("|");
  } catch (e) {
    document.title = "error|" + e;
  }
})();
</script></body></html>)HTML";

// The longest time the main loop went without running its 5 ms timer.
struct TStallMeter {
  // Times are in microseconds from g_get_monotonic_time.
  gint64 Last = 0;
  gint64 Longest = 0;
  void Reset() {
    // Starting from now keeps the time before the phase out of its longest gap.
    Last = g_get_monotonic_time();
    Longest = 0;
  }
  double LongestMs() const { return Longest / 1000.0; }
};

// Runs on the main loop every 5 ms; any work that blocks the loop shows up as a longer gap. Ticks
// at 1,000,000 µs and 1,062,000 µs record 62,000 µs, which LongestMs gives as 62.0.
gboolean Tick(gpointer data) {
  auto* meter = static_cast<TStallMeter*>(data);
  const gint64 now = g_get_monotonic_time();
  meter->Longest = std::max(meter->Longest, now - meter->Last);
  meter->Last = now;
  // The source is never removed, so meter must outlive the loop; it is a local of main, which
  // never returns while the loop still runs.
  return G_SOURCE_CONTINUE;
}

struct TFigures {
  int Calls = 0;
  double P95 = -1, Max = -1;
};

// "120,3.4,8.9" gives 120 calls, p95 3.4 ms and max 8.9 ms; any other text gives Calls 0 and -1
// figures.
TFigures Parse(const std::string& text) {
  TFigures f;
  if (std::sscanf(text.c_str(), "%d,%lf,%lf", &f.Calls, &f.P95, &f.Max) != 3) return {};
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (!kru::bench::StartWithDisplay(argc, argv)) return 1;
  // The process id in the name keeps parallel runs from sharing one archive.
  const auto zipPath = std::filesystem::temp_directory_path() /
                       ("kru-bench-freeze-" + std::to_string(getpid()) + ".zip");
  {
    kru::TZipWriter writer(zipPath, "pw");
    writer.AddBytes("app/index.html", kPage);
    writer.Finish();
  }
  kru::bench::TBenchHost host(zipPath, "pw");
  std::filesystem::remove(zipPath);

  TStallMeter meter;
  g_timeout_add(5, Tick, &meter);
  const auto started = std::chrono::steady_clock::now();
  // Each phase as it begins, so a long run shows where it is.
  const auto reached = [&](const char* phase) {
    std::printf("  %s at %.1f s\n", phase,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::fflush(stdout);
  };
  host.WaitForTitlePrefix("phase:idle", 120);
  // A timeout or an "error|" title lands here, because only phase titles start with "phase:".
  if (host.Title().rfind("phase:", 0) != 0) {
    std::printf("the page did not start: \"%s\"\n", host.Title().c_str());
    return 1;
  }
  reached("nothing else running");
  // Each reset happens once a phase's title is seen; the reading taken at the next title covers
  // that phase alone.
  meter.Reset();
  host.WaitForTitlePrefix("phase:big", 120);
  reached("a command writing 100 MB");
  const double idleStall = meter.LongestMs();
  meter.Reset();
  host.WaitForTitlePrefix("phase:medium", 600);
  reached("a command writing 30 MB");
  const double bigStall = meter.LongestMs();
  meter.Reset();
  host.WaitForTitlePrefix("phase:flood", 600);
  reached("a frame flooding");
  const double mediumStall = meter.LongestMs();
  meter.Reset();
  host.WaitForTitlePrefix("done|", 900);
  reached("done");
  const double floodStall = meter.LongestMs();

  const std::string title = host.Title();
  if (title.rfind("done|", 0) != 0) {
    std::printf("the page did not finish: \"%s\"\n", title.c_str());
    return 1;
  }
  std::string parts[7];
  // Parsing starts after "done|", which is 5 characters. When fields are missing, the rest stay
  // empty and parse as zero calls.
  std::size_t at = 5;
  for (auto& part : parts) {
    const std::size_t end = title.find('|', at);
    part = title.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? title.size() : end + 1;
  }
  const TFigures idle = Parse(parts[0]);
  const TFigures big = Parse(parts[1]), medium = Parse(parts[3]), flood = Parse(parts[5]);
  std::printf(
      "kru.hello() with nothing else running: %d calls, p95 %.1f ms, max %.1f ms;"
      " longest main-loop stall %.1f ms\n",
      idle.Calls, idle.P95, idle.Max, idleStall);
  std::printf(
      "kru.hello() while a command writes 100 MB (%s): %d calls, p95 %.1f ms, max %.1f ms;"
      " longest main-loop stall %.1f ms\n",
      parts[2].c_str(), big.Calls, big.P95, big.Max, bigStall);
  std::printf(
      "kru.hello() while a command writes 30 MB (%s): %d calls, p95 %.1f ms, max %.1f ms;"
      " longest main-loop stall %.1f ms\n",
      parts[4].c_str(), medium.Calls, medium.P95, medium.Max, mediumStall);
  std::printf(
      "kru.hello() while a frame without bridge posts 20 x 50 MB (%s ms): %d calls, p95"
      " %.1f ms, max %.1f ms; longest main-loop stall %.1f ms\n",
      parts[6].c_str(), flood.Calls, flood.P95, flood.Max, floodStall);
  // A phase with no calls means the title lacked its figures, so the run fails before the goals
  // are judged.
  if (big.Calls == 0 || medium.Calls == 0 || flood.Calls == 0) return 1;
  // Only the 100 MB and flood phases have goals; the idle and 30 MB figures are printed for
  // comparison.
  return kru::bench::ReportGoals({
      {"replies within 50 ms (p95) while 100 MB of command output is collected",
       big.P95 >= 0 && big.P95 < 50},
      {"the window never stalls 50 ms while 100 MB of command output is collected", bigStall < 50},
      {"replies within 50 ms (p95) while a frame floods", flood.P95 >= 0 && flood.P95 < 50},
      {"the window never stalls 50 ms while a frame floods", floodStall < 50},
  });
}
