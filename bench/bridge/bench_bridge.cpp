// Bridge benchmarks in a real window with the real engine:
//  1. sequential round trips, each transport in a process of its own, the transports taking
//     turns, five rounds, medians: a bare WebKitGTK program with the engine's reply-capable
//     script message handler (the fastest path the engine offers), the same with a plain
//     handler answering through evaluate_javascript, kru.hello() through the page's direct
//     channel, kru.hello() through the engine's message path (KRU_DIRECT_CHANNEL=0) and,
//     when Debian's PyQt5 WebEngine is installed (scripts/setup.sh --bench), a Qt WebEngine
//     page calling a QWebChannel slot (qt_webchannel_bench.py);
//  2. 10,000 calls started at once, each settled by its own reply;
//  3. 100,000 malformed messages, then a call that must still be answered,
//     with the process's resident memory before and after;
//  4. files.writeTextFile and base64.decodeToFile of 50 MB against a plain write of the same
//     bytes.
// Without a display it runs itself again under tests/support/with_display.sh.

#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_goals.h"
#include "bench_host.h"
#include "shared/archive/zip_writer.h"

namespace {

// Timed sequential calls per run, both in the pages and in the per-call microseconds. For example,
// a 100 ms run gives 100 * 1000 / 2000 = 50 us per call.
constexpr int kSequential = 2000;
constexpr int kRounds = 5;
// 50 MiB, that is 52,428,800 characters of text and also the length of the Base64 string. Both
// divide evenly by the 100-character line and by the 4-character Base64 group.
constexpr std::size_t kLarge = 50u << 20;
constexpr int kBurst = 10000;
constexpr int kMalformed = 100000;

// The bare programs' calls: answered through evaluate_javascript, or by the handler's reply.
constexpr const char* kBareCall = R"JS(
var pending = new Map();
window.__reply = function (r) { var f = pending.get(r.uuid); pending.delete(r.uuid); f(r.result); };
function call() {
  var uuid = String(Math.random());
  return new Promise(function (resolve) {
    pending.set(uuid, resolve);
    window.webkit.messageHandlers.bare.postMessage({ id: 10001, uuid: uuid, data: {} });
  });
}
)JS";

// With the reply-capable handler, postMessage itself returns a promise that settles with the
// handler's reply value, so no uuid table or __reply callback is needed.
constexpr const char* kBareReplyCall = R"JS(
function call() {
  return window.webkit.messageHandlers.bare.postMessage({ id: 10001, uuid: String(Math.random()), data: {} });
}
)JS";

// Both bare pages run the same loop; only the transport differs.
std::string BarePage(bool withReply) {
  // Both pages make 50 untimed warm-up calls and then N timed awaited calls. They report the
  // elapsed milliseconds as the title "bare:<ms>", which the native side waits for and parses.
  return std::string("<!doctype html><html><body><script>") +
         (withReply ? kBareReplyCall : kBareCall) + R"JS(
(async function () {
  for (var i = 0; i < 50; i++) await call();
  var t0 = performance.now();
  for (var i = 0; i < N; i++) await call();
  document.title = "bare:" + (performance.now() - t0);
})();
</script></body></html>)JS";
}

// Sequential kru.hello() only, for the rounds.
constexpr const char* kKruHelloPage = R"HTML(<!doctype html><html><body><script>
(async function () {
  try {
    for (var i = 0; i < 50; i++) await kru.hello();
    var t0 = performance.now();
    for (var i = 0; i < N; i++) await kru.hello();
    document.title = "bare:" + (performance.now() - t0);
  } catch (e) {
    document.title = "kru-error:" + e;
  }
})();
</script></body></html>)HTML";

// Runs every phase in one page and signals progress through document.title: "phase:malformed"
// before the junk, "phase:junkdone" after it has settled, then
// "kru:seq:burst:ok:junk:after:write:decode", or "kru-error:..." on any throw. The junk cycles
// through ten shapes: numbers, strings (a 1 MiB one for i = 1, 1001, ...), wrong field types,
// unknown ids, null, arrays, and a data object nested 200 arrays deep. It yields to the event loop
// every 5,000 posts.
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
    // Memory is read once the work the junk left behind has had a second to finish.
    await new Promise(function (r) { setTimeout(r, 1000); });
    document.title = "phase:junkdone";
    await new Promise(function (r) { setTimeout(r, 500); });

    // Large payloads: the text is made first, only the call is timed.
    // The texts of bench/files: lines of 99 characters, and Base64 of "ABC".
    var line = "abcdefghijklmnopqrstuvwxyz0123456789".repeat(3).slice(0, 99) + "\n";
    var text = line.repeat(Math.ceil(LARGE / line.length)).slice(0, LARGE);
    var encoded = "QUJD".repeat(LARGE / 4);
    await kru.hello();
    t0 = performance.now();
    await kru.files.writeTextFile({ filePath: OUT + "/text.txt", contents: text });
    var writeMs = performance.now() - t0;
    text = null;
    t0 = performance.now();
    await kru.base64.decodeToFile({ filePath: OUT + "/decoded.bin", contents: encoded });
    var decodeMs = performance.now() - t0;
    document.title = "kru:" + seq + ":" + burst + ":" + ok + ":" + junkMs + ":" + (after === "2025.20") +
                     ":" + writeMs + ":" + decodeMs;
  } catch (e) {
    document.title = "kru-error:" + e;
  }
})();
</script></body></html>)HTML";

// Substitutes the numeric constants for the placeholder words in a page.
std::string Fill(std::string page) {
  auto put = [&](const std::string& key, const std::string& v) {
    // Each pass searches from the start again, so this loop ends only because every replacement
    // value is a digit string that cannot contain its key.
    for (std::size_t p; (p = page.find(key)) != std::string::npos;) page.replace(p, key.size(), v);
  };
  put("MALFORMED", std::to_string(kMalformed));
  put("BURST", std::to_string(kBurst));
  put("LARGE", std::to_string(kLarge));
  // Only the loop bound "< N;" is matched, so an unrelated capital N elsewhere in the script is
  // left alone.
  put("< N;", "< " + std::to_string(kSequential) + ";");
  return page;
}

// Written by the title callback, which gets no user data, and read by RunBare while it waits. It
// is cleared before each load so a title from an earlier view cannot be taken as a result.
std::string gTitle;

// Answers a plain message by evaluating a __reply call in the page. The uuid comes from
// String(Math.random()) on the page, so it needs no escaping inside the quoted JSON.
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

// The reply-capable handler builds the same reply object as JSON in the message's own JavaScript
// context and hands it back as the value of the page's postMessage promise.
gboolean OnBareReplyMessage(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer) {
  JSCContext* context = jsc_value_get_context(value);
  JSCValue* uuid = jsc_value_object_get_property(value, "uuid");
  char* u = jsc_value_to_string(uuid);
  const std::string text =
      std::string("{\"uuid\": \"") + u + "\", \"success\": true, \"result\": \"2025.20\"}";
  g_free(u);
  g_object_unref(uuid);
  JSCValue* answer = jsc_value_new_from_json(context, text.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  // TRUE marks the message as handled through the reply object.
  return TRUE;
}

// A bare program's sequential round trips: with the reply-capable handler, else a plain
// handler that answers through evaluate_javascript.
double RunBare(bool withReply) {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  if (withReply) {
    // The handler is registered before the view is created from this manager, so the page's
    // window.webkit.messageHandlers.bare exists from the first script.
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "bare", nullptr);
  } else {
    webkit_user_content_manager_register_script_message_handler(ucm, "bare");
  }
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(ucm);
  if (withReply) {
    g_signal_connect(ucm, "script-message-with-reply-received::bare",
                     G_CALLBACK(OnBareReplyMessage), nullptr);
  } else {
    g_signal_connect(ucm, "script-message-received::bare", G_CALLBACK(OnBareMessage), view);
  }
  // A captureless lambda with unary + becomes a plain function pointer, which G_CALLBACK can cast.
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](GObject* v, GParamSpec*, gpointer) {
                     const char* t = webkit_web_view_get_title(WEBKIT_WEB_VIEW(v));
                     gTitle = t ? t : "";
                   }),
                   nullptr);
  // This only logs. If the web process ends, the title is never set, the wait runs out and RunBare
  // returns -1.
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
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), Fill(BarePage(withReply)).c_str(),
                            "http://bare.local/");
  kru::bench::WaitForTitlePrefix(gTitle, "bare:", 300);
  // rfind at position 0 tests for the prefix, and +5 skips "bare:". For example, "bare:812.4"
  // gives 812.4, and any other title gives -1.
  const double ms = gTitle.rfind("bare:", 0) == 0 ? std::atof(gTitle.c_str() + 5) : -1;
  gtk_widget_destroy(window);
  g_object_unref(ucm);
  return ms;
}

// The packaged-application path: page served from an encrypted archive, requests through
// the engine into the module and back.
std::unique_ptr<kru::bench::TBenchHost> StartKru(const std::string& page) {
  // The archive name carries the process id, and the file is deleted as soon as the host has been
  // constructed from it.
  const auto zipPath = std::filesystem::temp_directory_path() /
                       ("kru-bench-bridge-" + std::to_string(getpid()) + ".zip");
  {
    // The page goes in as app/index.html under the password "pw", which TBenchHost is given as
    // well.
    kru::TZipWriter writer(zipPath, "pw");
    writer.AddBytes("app/index.html", page);
    writer.Finish();
  }
  auto host = std::make_unique<kru::bench::TBenchHost>(zipPath, "pw");
  std::filesystem::remove(zipPath);
  return host;
}

// Used only by the --round child process: one kru.hello() run, parsed the same way as the bare
// page's title.
double RunKruHello() {
  auto host = StartKru(Fill(kKruHelloPage));
  host->WaitForTitlePrefix("bare:", 300);
  const std::string& title = host->Title();
  return title.rfind("bare:", 0) == 0 ? std::atof(title.c_str() + 5) : -1;
}

// Debian's PyQt5 packages belong to the system's interpreter, which need not be the first
// python3 on the PATH.
std::string QtCommand(const std::string& arguments) {
  // The script path is wrapped in single quotes, and the interpreter falls back to the first
  // python3 on the PATH.
  const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  return std::string(python) + " '" + KRU_QT_WEBCHANNEL_BENCH + "' " + arguments;
}

// Why the Qt baseline cannot run here, or "" when it can.
std::string QtUnavailable() {
  // The --check run's standard error is merged into the captured text so its reason can be shown.
  FILE* out = popen(QtCommand("--check 2>&1").c_str(), "r");
  if (!out) return "could not start python3";
  std::string text;
  char line[512];
  while (std::fgets(line, sizeof line, out)) text += line;
  const int status = pclose(out);
  if (status == 0) return "";
  // 127 is the shell's exit status when the command itself cannot be found.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "no python3 on this machine";
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const std::string prefix = "unavailable: ";
  // A check that prints "unavailable: <reason>" yields just the reason. Any other output is
  // returned whole, and empty output becomes a generic message.
  if (text.rfind(prefix, 0) == 0) return text.substr(prefix.size());
  return text.empty() ? "its check failed" : text;
}

// One measurement in a process of its own: `bench_bridge --round <transport>`, or the Qt
// program, prints the milliseconds of the sequential calls.
double RunRound(const char* self, const std::string& transport) {
  // kru-engine and kru-channel run the same page. Only the KRU_DIRECT_CHANNEL=0 prefix sends
  // kru-engine through the engine message path.
  const std::string command =
      transport == "qt" ? QtCommand("--calls " + std::to_string(kSequential))
                        : std::string(transport == "kru-engine" ? "KRU_DIRECT_CHANNEL=0 " : "") +
                              "'" + self + "' --round " + transport;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return -1;
  char line[256] = "";
  double ms = -1;
  // The last "round <ms>" line wins. A child that crashes or prints none leaves -1, and its exit
  // status is not looked at.
  while (std::fgets(line, sizeof line, out))
    if (std::strncmp(line, "round ", 6) == 0) ms = std::atof(line + 6);
  pclose(out);
  return ms;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // For an even count this takes the upper of the two middle values. Five rounds give index 2, and
  // no values give -1.
  return values.empty() ? -1 : values[values.size() / 2];
}

// A plain write of the bytes the bridge function writes, to a new file, in milliseconds:
// the text's lines end in CR LF on disk; Base64 of "ABC" decodes to "ABC".
double PlainWriteMs(const std::filesystem::path& path, bool text) {
  // The bytes are built before the clock starts, so only opening, writing and closing the file are
  // timed.
  std::string bytes;
  if (text) {
    // These are the same 99 characters as the page's line, with CR LF appended. The page writes
    // 524,288 lines of 100 characters, so the target is 52,428,800 / 100 * 101 = 52,953,088 bytes,
    // which is exactly 524,288 lines of 101 bytes.
    std::string line = std::string(
                           "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz012345678"
                           "9abcdefghijklmnopqrstuvwxyz0")
                           .substr(0, 99) +
                       "\r\n";
    while (bytes.size() < kLarge / 100 * 101) bytes += line;
  } else {
    while (bytes.size() < kLarge / 4 * 3) bytes += "ABC";
  }
  // For Base64, 52,428,800 / 4 * 3 = 39,321,600 bytes are written, that is 13,107,200 copies of
  // "ABC".
  const auto t0 = std::chrono::steady_clock::now();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const auto t1 = std::chrono::steady_clock::now();
  std::filesystem::remove(path);
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  // This can return false, and then the program exits with status 1.
  if (!kru::bench::StartWithDisplay(argc, argv)) return 1;
  // A child started by RunRound runs exactly one transport and reports its time as "round <ms>".
  // Any name other than the two bare ones runs kru.hello().
  if (argc == 3 && std::strcmp(argv[1], "--round") == 0) {
    const std::string transport = argv[2];
    const double ms = transport == "bare-reply"  ? RunBare(true)
                      : transport == "bare-eval" ? RunBare(false)
                                                 : RunKruHello();
    std::printf("round %.3f\n", ms);
    // A non-positive time, meaning a timeout or parse failure, gives exit status 1.
    return ms > 0 ? 0 : 1;
  }

  const std::string qtMissing = QtUnavailable();
  // Qt comes last, so lowering count to 4 drops only Qt and leaves times[4] empty. The index order
  // (0 bare reply, 1 channel, 2 bare eval, 3 engine, 4 Qt) is relied on below.
  const char* transports[] = {"bare-reply", "kru-channel", "bare-eval", "kru-engine", "qt"};
  const int count = qtMissing.empty() ? 5 : 4;
  std::vector<double> times[5];
  // Each round runs every transport once, in turn, so a slow period of the machine affects all
  // transports alike instead of one.
  for (int round = 0; round < kRounds; ++round)
    for (int t = 0; t < count; ++t) times[t].push_back(RunRound(argv[0], transports[t]));
  double medians[5] = {-1, -1, -1, -1, -1};
  for (int t = 0; t < count; ++t) medians[t] = Median(times[t]);
  // A single Qt run with no time counts as a failure, even if the median alone would look valid.
  const bool qtFailed = qtMissing.empty() && std::any_of(times[4].begin(), times[4].end(),
                                                         [](double ms) { return ms <= 0; });
  const bool qtMeasured = qtMissing.empty() && !qtFailed;
  const double bareMs = medians[0];
  auto us = [](double ms) { return ms * 1000 / kSequential; };
  std::printf("sequential round trips, %d calls, median of %d alternating runs:\n", kSequential,
              kRounds);
  std::printf("  bare WebKitGTK, reply-capable handler:   %.1f us\n", us(medians[0]));
  std::printf("  bare WebKitGTK, evaluate_javascript:     %.1f us\n", us(medians[2]));
  std::printf("  kru.hello(), direct channel:             %.1f us (%.2f x the reply handler)\n",
              us(medians[1]), medians[1] / bareMs);
  std::printf("  kru.hello(), engine message path:        %.1f us (%.2f x the reply handler)\n",
              us(medians[3]), medians[3] / bareMs);
  if (qtMeasured) {
    std::printf("  Qt WebEngine + QWebChannel:              %.1f us (%.2f x the reply handler)\n",
                us(medians[4]), medians[4] / bareMs);
  } else if (qtFailed) {
    std::printf("  Qt WebEngine + QWebChannel: FAILED (a run gave no time)\n");
  } else {
    std::printf("  Qt WebEngine + QWebChannel: not measured (%s)\n", qtMissing.c_str());
  }

  const std::filesystem::path outDir =
      std::filesystem::temp_directory_path() / ("kru-bench-bridge-out-" + std::to_string(getpid()));
  std::filesystem::create_directories(outDir);
  std::string page = Fill(kKruPage);
  // After Fill, each "OUT + " becomes a quoted path literal followed by " + ". For example, OUT +
  // "/text.txt" turns into "<dir>" + "/text.txt".
  for (std::size_t p; (p = page.find("OUT + ")) != std::string::npos;)
    page.replace(p, 6, "\"" + outDir.string() + "\" + ");
  auto host = StartKru(page);
  host->ClearTitle();
  // The first memory reading is taken once the page enters its malformed phase, after its 200 ms
  // pause. The second is taken at "phase:junkdone", after the page's one-second settle.
  host->WaitForTitlePrefix("phase:malformed", 600);
  const long rssBefore = kru::bench::ResidentKiB();
  host->WaitForTitlePrefix("phase:junkdone", 900);
  const long rssAfter = kru::bench::ResidentKiB();
  host->WaitForTitlePrefix("kru", 900);
  const std::string title = host->Title();
  // The host is released before the plain writes, so those are timed without it running.
  host.reset();
  const double plainTextMs = PlainWriteMs(outDir / "plain.txt", true);
  const double plainBinMs = PlainWriteMs(outDir / "plain.bin", false);
  std::error_code ignored;
  std::filesystem::remove_all(outDir, ignored);

  double seq = -1, burst = -1, junk = -1, writeMs = -1, decodeMs = -1;
  char ok[16] = "", after[16] = "";
  // Seven fields must parse. %15[^:] reads "true" or "false" up to the next colon, and a
  // "kru-error:" title or a timeout fails the count.
  if (std::sscanf(title.c_str(), "kru:%lf:%lf:%15[^:]:%lf:%15[^:]:%lf:%lf", &seq, &burst, ok, &junk,
                  after, &writeMs, &decodeMs) != 7) {
    std::printf("kru page did not finish: \"%s\"\n", title.c_str());
    return 1;
  }
  std::printf(
      "%d calls at once:       all settled with their own reply: %s, %.1f ms (%.1f us each,"
      " %.2f x sequential)\n",
      kBurst, ok, burst, burst * 1000 / kBurst, (burst / kBurst) / (seq / kSequential));
  std::printf(
      "%d malformed messages:  %.1f ms, call afterwards answered: %s, "
      "resident memory %ld KiB -> %ld KiB\n",
      kMalformed, junk, after, rssBefore, rssAfter);
  std::printf(
      "50 MB files.writeTextFile: %.1f ms, base64.decodeToFile: %.1f ms, plain writes of the "
      "same bytes: %.1f ms and %.1f ms (%.2f x and %.2f x)\n",
      writeMs, decodeMs, plainTextMs, plainBinMs, writeMs / plainTextMs, decodeMs / plainBinMs);
  // Only missing times and unanswered calls fail the run here. Everything else is judged by the
  // goals below.
  if (bareMs <= 0 || medians[1] <= 0 || qtFailed || std::string(ok) != "true" ||
      std::string(after) != "true") {
    std::printf("FAILED: a round gave no time or a call went unanswered\n");
    return 1;
  }
  // The Qt goal counts as unmet when Qt was not measured, and the label says so.
  const std::string qtGoal =
      std::string("kru.hello() with the channel no slower than the Qt WebChannel round trip") +
      (qtMeasured ? "" : " (not measured here)");
  // The result of ReportGoals becomes the exit status. The memory goal compares KiB, so 5 * 1024
  // is 5 MB, and the burst goal compares per-call times.
  return kru::bench::ReportGoals(
      {{"kru.hello() with the channel within 0.5 x the bare reply handler",
        medians[1] <= 0.5 * bareMs},
       {"kru.hello() with the channel faster than the engine message path",
        medians[1] < medians[3]},
       {qtGoal.c_str(), qtMeasured && medians[1] <= medians[4]},
       {"50 MB writeTextFile within 2 x a plain write", writeMs <= 2 * plainTextMs},
       {"50 MB decodeToFile within 2 x a plain write", decodeMs <= 2 * plainBinMs},
       {"10,000 calls at once within 1.5 x sequential per call",
        burst / kBurst <= 1.5 * seq / kSequential},
       {"resident memory after malformed messages within 5 MB", rssAfter - rssBefore <= 5 * 1024}});
}
