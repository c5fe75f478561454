// Registry benchmark in a real window with the real engine: 10,000 kru.registry.writeValue
// calls one after the other, then 10,000 readValue calls of the same values, each per call
// against kru.hello() round trips measured in the same run (goal: within 3 times). The store
// is a fresh one in a folder of its own ($XDG_DATA_HOME).
// Without a display it runs itself again under tests/support/with_display.sh.

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_host.h"
#include "shared/archive/zip_writer.h"

namespace {

constexpr int kCalls = 10000;

// The hello() round trips are measured in blocks between the blocks of registry calls, so
// that both meet the same load of the machine.
constexpr const char* kPage = R"HTML(<!doctype html><html><body><script>
(async function () {
  try {
    var N = CALLS, BLOCK = 1000, K = "Software\\Kestrune Bench\\Registry";
    async function hello(n) {
      var t0 = performance.now();
      for (var i = 0; i < n; i++) await kru.hello();
      return performance.now() - t0;
    }
    async function timed(from, to, call) {
      var t0 = performance.now();
      for (var i = from; i < to; i++) await call(i);
      return performance.now() - t0;
    }
    async function write(i) {
      if ((await kru.registry.writeValue({ key: K, name: "v" + i, value: "value " + i })) !== true)
        throw "write " + i + " failed";
    }
    async function read(i) {
      if ((await kru.registry.readValue({ key: K, name: "v" + i })) !== "value " + i)
        throw "read " + i + " gave another value";
    }
    await hello(200);
    var t = { helloW: 0, write: 0, helloR: 0, read: 0 };
    for (var b = 0; b < N; b += BLOCK) {
      t.helloW += await hello(BLOCK);
      t.write += await timed(b, b + BLOCK, write);
    }
    for (var b = 0; b < N; b += BLOCK) {
      t.helloR += await hello(BLOCK);
      t.read += await timed(b, b + BLOCK, read);
    }
    document.title = "kru:" + t.helloW + ":" + t.write + ":" + t.helloR + ":" + t.read;
  } catch (e) {
    document.title = "kru-error:" + e;
  }
})();
</script></body></html>)HTML";

}  // namespace

int main(int argc, char** argv) {
  if (!kru::bench::StartWithDisplay(argc, argv)) return 1;

  char pattern[] = "/tmp/kru-bench-registry-XXXXXX";
  if (g_mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  g_setenv("XDG_DATA_HOME", (dir / "data").c_str(), TRUE);

  std::string page = kPage;
  page.replace(page.find("CALLS"), 5, std::to_string(kCalls));
  const auto zipPath = dir / "app.zip";
  {
    kru::TZipWriter writer(zipPath, "pw");
    writer.AddBytes("app/index.html", page);
    writer.Finish();
  }
  double helloW = -1, write = -1, helloR = -1, read = -1;
  std::string title;
  {
    kru::bench::TBenchHost host(zipPath, "pw");
    host.ClearTitle();
    host.WaitForTitlePrefix("kru", 900);
    title = host.Title();
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  if (std::sscanf(title.c_str(), "kru:%lf:%lf:%lf:%lf", &helloW, &write, &helloR, &read) != 4) {
    std::printf("registry page did not finish: \"%s\"\n", title.c_str());
    return 1;
  }
  auto us = [](double ms) { return ms * 1000 / kCalls; };
  std::printf(
      "kru.registry.writeValue():  %d calls, %.1f us each; kru.hello() beside them %.1f us: "
      "%.2f x hello\n",
      kCalls, us(write), us(helloW), write / helloW);
  std::printf(
      "kru.registry.readValue():   %d calls, %.1f us each; kru.hello() beside them %.1f us: "
      "%.2f x hello\n",
      kCalls, us(read), us(helloR), read / helloR);
  const bool pass = helloW > 0 && helloR > 0 && write <= 3 * helloW && read <= 3 * helloR;
  std::printf("%s (goal: each within 3 x hello)\n", pass ? "PASS" : "FAIL");
  return pass ? 0 : 1;
}
