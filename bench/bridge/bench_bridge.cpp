// Bridge benchmarks in a real window with the real engine:
//  1. sequential round trips of kru.hello() against a bare WebKitGTK
//     script-message round trip measured in the same run (limit: 1.25 times);
//  2. 10,000 calls started at once, each settled by its own reply;
//  3. 100,000 malformed messages, then a call that must still be answered,
//     with the process's resident memory before and after.
// Without a display it runs itself again under tests/support/with_display.sh.

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_goals.h"
#include "bench_host.h"
#include "shared/archive/zip_writer.h"

namespace {

constexpr int kSequential = 2000;
constexpr int kBurst = 10000;
constexpr int kMalformed = 100000;

// Both pages run the same loop; only the transport differs.
constexpr const char* kBarePage = R"HTML(<!doctype html><html><body><script>
var pending = new Map();
window.__reply = function (r) { var f = pending.get(r.uuid); pending.delete(r.uuid); f(r.result); };
function call() {
  var uuid = String(Math.random());
  return new Promise(function (resolve) {
    pending.set(uuid, resolve);
    window.webkit.messageHandlers.bare.postMessage({ id: 10001, uuid: uuid, data: {} });
  });
}
(async function () {
  for (var i = 0; i < 50; i++) await call();
  var t0 = performance.now();
  for (var i = 0; i < N; i++) await call();
  document.title = "bare:" + (performance.now() - t0);
})();
</script></body></html>)HTML";

constexpr const char* kKruPage = R"HTML(<!doctype html><html><body><script>
function junk(i) {
  switch (i % 10) {
    case 0: return Math.random();
    case 1: return "x".repeat(i % 1000 === 1 ? 1 << 20 : 10);
    case 2: return { id: "abc", uuid: 5, data: [] };
    case 3: return { id: 60010, uuid: "m" + i, data: { top: {}, width: [1] } };
    case 4: { var d = []; for (var k = 0; k < 200; k++) d = [d]; return { id: 10001, uuid: "d", data: { d: d } }; }
    case 5: return { id: 99999, uuid: "n", data: {} };
    case 6: return { id: 1.5, uuid: "n", data: {} };
    case 7: return null;
    case 8: return { id: 60006, uuid: "t" + i, data: { title: 12 } };
    default: return [i, "y", { z: true }];
  }
}
(async function () {
  try {
    for (var i = 0; i < 50; i++) await kru.hello();
    var t0 = performance.now();
    for (var i = 0; i < N; i++) await kru.hello();
    var seq = performance.now() - t0;

    t0 = performance.now();
    var calls = [];
    for (var i = 0; i < BURST; i++) calls.push(i % 2 ? kru.hello() : kru.window.getTitle());
    var results = await Promise.all(calls);
    var ok = results.every(function (r, i) { return i % 2 ? r === "2025.20" : typeof r === "string"; });
    var burst = performance.now() - t0;

    document.title = "phase:malformed";
    await new Promise(function (r) { setTimeout(r, 200); });
    t0 = performance.now();
    for (var i = 0; i < MALFORMED; i++) {
      window.chrome.webview.postMessage(junk(i));
      if (i % 5000 === 4999) await new Promise(function (r) { setTimeout(r, 0); });
    }
    var after = await kru.hello();
    var junkMs = performance.now() - t0;
    document.title = "kru:" + seq + ":" + burst + ":" + ok + ":" + junkMs + ":" + (after === "2025.20");
  } catch (e) {
    document.title = "kru-error:" + e;
  }
})();
</script></body></html>)HTML";

std::string Fill(std::string page) {
  auto put = [&](const std::string& key, const std::string& v) {
    for (std::size_t p; (p = page.find(key)) != std::string::npos;) page.replace(p, key.size(), v);
  };
  put("MALFORMED", std::to_string(kMalformed));
  put("BURST", std::to_string(kBurst));
  put("< N;", "< " + std::to_string(kSequential) + ";");
  return page;
}

std::string gTitle;

void OnBareMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  JSCValue* uuid = jsc_value_object_get_property(value, "uuid");
  char* u = jsc_value_to_string(uuid);
  const std::string script =
      std::string("__reply({\"uuid\": \"") + u + "\", \"success\": true, \"result\": \"2025.20\"})";
  g_free(u);
  g_object_unref(uuid);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

double RunBare() {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(ucm, "bare");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(ucm);
  g_signal_connect(ucm, "script-message-received::bare", G_CALLBACK(OnBareMessage), view);
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](GObject* v, GParamSpec*, gpointer) {
                     const char* t = webkit_web_view_get_title(WEBKIT_WEB_VIEW(v));
                     gTitle = t ? t : "";
                   }),
                   nullptr);
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason r, gpointer) {
                     std::fprintf(stderr, "bare web process ended: %d\n", int(r));
                   }),
                   nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  gTitle.clear();
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), Fill(kBarePage).c_str(), "http://bare.local/");
  kru::bench::WaitForTitlePrefix(gTitle, "bare:", 300);
  const double ms = gTitle.rfind("bare:", 0) == 0 ? std::atof(gTitle.c_str() + 5) : -1;
  gtk_widget_destroy(window);
  g_object_unref(ucm);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (!kru::bench::StartWithDisplay(argc, argv)) return 1;

  const double bareMs = RunBare();

  // The packaged-application path: page served from an encrypted archive,
  // requests through the engine into the module and back.
  const auto zipPath = std::filesystem::temp_directory_path() /
                       ("kru-bench-bridge-" + std::to_string(getpid()) + ".zip");
  {
    kru::TZipWriter writer(zipPath, "pw");
    writer.AddBytes("app/index.html", Fill(kKruPage));
    writer.Finish();
  }
  kru::bench::TBenchHost host(zipPath, "pw");
  std::filesystem::remove(zipPath);

  host.ClearTitle();
  host.WaitForTitlePrefix("phase:malformed", 600);
  const long rssBefore = kru::bench::ResidentKiB();
  host.WaitForTitlePrefix("kru", 900);
  const long rssAfter = kru::bench::ResidentKiB();
  const std::string& title = host.Title();

  std::printf("bare WebKitGTK round trip: %d calls in %.1f ms (%.1f us each)\n", kSequential,
              bareMs, bareMs * 1000 / kSequential);
  double seq = -1, burst = -1, junk = -1;
  char ok[16] = "", after[16] = "";
  if (std::sscanf(title.c_str(), "kru:%lf:%lf:%15[^:]:%lf:%15s", &seq, &burst, ok, &junk, after) !=
      5) {
    std::printf("kru page did not finish: \"%s\"\n", title.c_str());
    return 1;
  }
  const double ratio = bareMs > 0 ? seq / bareMs : 0;
  std::printf("kru.hello() round trip:    %d calls in %.1f ms (%.1f us each), %.2f x bare\n",
              kSequential, seq, seq * 1000 / kSequential, ratio);
  std::printf("%d calls at once:       all settled with their own reply: %s, %.1f ms\n", kBurst, ok,
              burst);
  std::printf(
      "%d malformed messages:  %.1f ms, call afterwards answered: %s, "
      "resident memory %ld KiB -> %ld KiB\n",
      kMalformed, junk, after, rssBefore, rssAfter);
  if (bareMs <= 0 || std::string(ok) != "true" || std::string(after) != "true") {
    std::printf("FAILED: the bare round trip gave no time or a call went unanswered\n");
    return 1;
  }
  return kru::bench::ReportGoals({{"kru.hello() within 1.25x the bare round trip", ratio <= 1.25}});
}
