// A 200 MB archive entry fetched by the page, once and five times at once,
// while the page keeps calling kru.hello(): the resident growth of this
// process (which serves the entry) and the bridge reply times meanwhile.
// Goals: growth under 64 MB, replies under 50 ms. For comparison, the time
// and memory of extracting the entry whole on this thread.
// Without a display it runs itself again under tests/support/with_display.sh.

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/ui/form.h"
#include "shared/archive/zip_archive.h"
#include "shared/archive/zip_writer.h"
#include "shared/bridge/bridge_glue.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/browser/browser_form.h"
#include "shared/browser/edge_ex.h"

namespace {

constexpr std::size_t kEntrySize = 200u * 1024 * 1024;
constexpr long kGrowthGoalKiB = 64 * 1024;
constexpr double kReplyGoalMs = 50;

constexpr const char* kPage = R"HTML(<!doctype html><html><body><script>
async function drain(url) {
  const reader = (await fetch(url)).body.getReader();
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return total;
    total += value.length;
  }
}
async function phase(n) {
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

std::string gTitle;
long gPeakKiB = 0;

long ResidentKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

void WaitForTitlePrefix(const std::string& prefix, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (gTitle.rfind(prefix, 0) != 0 && std::chrono::steady_clock::now() < end)
    g_main_context_iteration(nullptr, TRUE);
}

struct TPhase {
  double Ms = -1, Median = -1, P99 = -1, Max = -1;
  int Replies = 0;
  char Ok[8] = "";
};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("KRU_BENCH_NO_REEXEC") == nullptr) {
    setenv("KRU_BENCH_NO_REEXEC", "1", 1);
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    execl("/bin/bash", "bash", KRU_WITH_DISPLAY, self.c_str(), static_cast<char*>(nullptr));
    std::perror("with_display.sh");
    return 1;
  }
  gtk_init(&argc, &argv);
  kru::WebView2LoaderPath = KRU_LOADER_PATH;

  const auto zipPath = std::filesystem::temp_directory_path() /
                       ("kru-bench-stream-" + std::to_string(getpid()) + ".zip");
  {
    std::string page = kPage;
    page.replace(page.find("SIZE"), 4, std::to_string(kEntrySize));
    std::vector<std::uint8_t> big(kEntrySize);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 131 >> 7);
    kru::TZipWriter writer(zipPath, "pw");
    writer.AddBytes("app/index.html", page);
    writer.AddBytes("app/data/big.bin", big);
    writer.Finish();
  }
  auto bytes = std::make_shared<kru::TBytes>();
  {
    std::ifstream in(zipPath, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove(zipPath);
  kru::TZipArchive zip;
  zip.SetPassword("pw");
  zip.SetStream(bytes);

  kru::TCustomForm mainForm;
  mainForm.SetBounds(50, 50, 600, 400);
  auto module = std::make_unique<kru::TBrowserExternalModule>();
  module->SetExeZip(&zip);
  auto browserForm = std::make_unique<kru::TBrowserForm>();
  gtk_box_pack_start(GTK_BOX(mainForm.ClientArea()), browserForm->Widget(), TRUE, TRUE, 0);
  browserForm->SetExeZip(&zip);
  browserForm->SetIsRuntime(true);
  browserForm->SetAppDirName("app");
  browserForm->SetHandleRequests(true);
  browserForm->SetWithExternal(true);
  browserForm->SetStartPageURL("file:///index.html");
  kru::ConnectBrowserExternalModule(*module, mainForm, *browserForm);
  browserForm->EdgeBrowser().OnDocumentTitleChanged =
      [](kru::TCustomEdgeBrowser&, const std::string& title) { gTitle = title; };
  mainForm.Show();
  gtk_widget_show_all(GTK_WIDGET(mainForm.Handle()));

  WaitForTitlePrefix("ready", 300);
  const long baseKiB = ResidentKiB();
  gPeakKiB = baseKiB;
  g_timeout_add(
      20,
      [](gpointer) -> gboolean {
        gPeakKiB = std::max(gPeakKiB, ResidentKiB());
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  WaitForTitlePrefix("phase:5", 600);
  const long peakOneKiB = gPeakKiB;
  WaitForTitlePrefix("done", 900);
  const long peakFiveKiB = gPeakKiB;

  TPhase one, five;
  if (gTitle.rfind("done:", 0) != 0 ||
      std::sscanf(gTitle.c_str(), "done:%lf:%d:%lf:%lf:%lf:%7[^:]:%lf:%d:%lf:%lf:%lf:%7s", &one.Ms,
                  &one.Replies, &one.Median, &one.P99, &one.Max, one.Ok, &five.Ms, &five.Replies,
                  &five.Median, &five.P99, &five.Max, five.Ok) != 12) {
    std::printf("page did not finish: \"%s\"\n", gTitle.c_str());
    return 1;
  }
  const double mb = kEntrySize / 1048576.0;
  auto report = [&](const char* name, const TPhase& p, long peakKiB, int n) {
    std::printf(
        "%s: %d x %.0f MB in %.0f ms (%.0f MB/s), complete: %s; resident growth %.1f MB; "
        "%d bridge replies meanwhile, median %.1f ms, 99th percentile %.1f ms, slowest %.1f ms\n",
        name, n, mb, p.Ms, n * mb * 1000 / p.Ms, p.Ok, (peakKiB - baseKiB) / 1024.0, p.Replies,
        p.Median, p.P99, p.Max);
  };
  report("one fetch  ", one, peakOneKiB, 1);
  report("five at once", five, peakFiveKiB, 5);

  // What serving it whole meant: one extraction on this thread.
  const long beforeKiB = ResidentKiB();
  const auto t0 = std::chrono::steady_clock::now();
  {
    kru::TBytes whole;
    zip.TryExtractToStream("app/data/big.bin", whole);
    std::printf(
        "for comparison, extracting it whole on this thread: %.0f ms, %.1f MB more\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
        (ResidentKiB() - beforeKiB) / 1024.0);
  }
  const bool pass = std::string(one.Ok) == "true" && std::string(five.Ok) == "true" &&
                    peakFiveKiB - baseKiB < kGrowthGoalKiB && one.Max < kReplyGoalMs &&
                    five.Max < kReplyGoalMs && one.Replies > 0 && five.Replies > 0;
  std::printf("%s (goals: growth < %ld MB, replies < %.0f ms)\n", pass ? "PASS" : "FAIL",
              kGrowthGoalKiB / 1024, kReplyGoalMs);
  module.reset();
  browserForm.reset();
  return pass ? 0 : 1;
}
