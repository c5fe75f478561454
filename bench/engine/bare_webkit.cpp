// Reference numbers of bare WebKitGTK, without the engine layer, and the same message
// loop through the engine layer. Pages of the bare modes are written to a temporary
// folder and loaded from disk.
//   bench_engine                        all modes, each in its own process
//   bench_engine first-paint [runs]     time from load to the first frame
//   bench_engine assets [count]         page with <count> small images and scripts
//   bench_engine round-trip [count]     page -> native -> page message loop, bare
//   bench_engine layer-round-trip [n]   the same loop through the engine layer
// Without a display it runs itself under tests/support/with_display.sh.
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/webview2.h"

namespace {

using Clock = std::chrono::steady_clock;

// State of one bare run, shared with the message handler through the signal's user data. count
// means timed round trips in round-trip mode and assets in assets mode. done counts runs or
// replies, and runs is the number of loads to average.
struct Bench {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string mode;
  int count = 0;
  int done = 0;
  int runs = 0;
  Clock::time_point start;
  double totalMs = 0;
  std::string dir;
  std::string pageUri;
};

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each run reloads the same page URI and restarts the clock, so a run's time covers loading up to
// the page's message.
void StartRun(Bench* b) {
  b->start = Clock::now();
  webkit_web_view_load_uri(b->view, b->pageUri.c_str());
}

double ElapsedMs(const Bench* b) {
  return std::chrono::duration<double, std::milli>(Clock::now() - b->start).count();
}

// Handles every message of the "bench" handler. In round-trip mode it drives the loop, and
// otherwise each message ends one run.
void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* b = static_cast<Bench*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  gchar* text = jsc_value_to_string(value);
  const std::string message = text ? text : "";
  g_free(text);

  if (b->mode == "round-trip") {
    // "start" only sets the clock and then falls through to the reply. Each later message counts
    // one round trip. For example, count 1000 stops on the 1000th {n} message, without replying to
    // it.
    if (message == "start") {
      b->start = Clock::now();
    } else if (++b->done >= b->count) {
      const double ms = ElapsedMs(b);
      std::printf("round-trip: %d messages, %.1f ms total, %.1f us per round trip\n", b->count, ms,
                  ms * 1000.0 / b->count);
      gtk_main_quit();
      return;
    }
    // The page answers window.reply() with its next {n} message, which closes the loop.
    webkit_web_view_evaluate_javascript(b->view, "window.reply()", -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    return;
  }

  // first-paint and assets: the page reports after its first frame (or all assets).
  const double ms = ElapsedMs(b);
  b->totalMs += ms;
  ++b->done;
  // Runs until done reaches runs, then prints the mean of the summed times.
  if (b->done < b->runs) {
    StartRun(b);
    return;
  }
  std::printf(
      "%s: %d runs, mean %.1f ms (%s)\n", b->mode.c_str(), b->runs, b->totalMs / b->runs,
      b->mode == "assets" ? (std::to_string(b->count) + " assets").c_str() : "load to first frame");
  gtk_main_quit();
}

}  // namespace

int LayerRoundTrip(int count);

int main(int argc, char** argv) {
  // Without DISPLAY, the program restarts itself under the display wrapper with the same
  // arguments. Return 1 is reached only if execv fails.
  if (!g_getenv("DISPLAY")) {
    std::vector<char*> args = {const_cast<char*>(KRU_SOURCE_DIR "/tests/support/with_display.sh")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(args[0], args.data());
    return 1;
  }
  const std::string mode = argc > 1 ? argv[1] : "all";
  if (mode == "all") {
    int status = 0;
    // Each mode runs as a separate child of this same executable, one after another. Any non-zero
    // wait status marks the whole run as failed.
    for (const char* m : {"first-paint", "assets", "round-trip", "layer-round-trip"}) {
      gchar* self = g_file_read_link("/proc/self/exe", nullptr);
      gchar* child[] = {self, const_cast<gchar*>(m), nullptr};
      gint exitStatus = 0;
      g_spawn_sync(nullptr, child, nullptr, G_SPAWN_CHILD_INHERITS_STDIN, nullptr, nullptr, nullptr,
                   nullptr, &exitStatus, nullptr);
      g_free(self);
      if (exitStatus != 0) status = 1;
    }
    return status;
  }
  gtk_init(&argc, &argv);
  // The layer mode skips the Bench setup below and defaults to 1000 round trips.
  if (mode == "layer-round-trip") return LayerRoundTrip(argc > 2 ? std::atoi(argv[2]) : 1000);
  Bench b;
  b.mode = mode;
  b.count = argc > 2 ? std::atoi(argv[2]) : 0;
  gchar* dir = g_dir_make_tmp("kru-bench-XXXXXX", nullptr);
  b.dir = dir;
  g_free(dir);

  const std::string post = "window.webkit.messageHandlers.bench.postMessage";
  if (b.mode == "first-paint") {
    // first-paint treats the count argument as the number of runs, 20 by default.
    b.runs = b.count > 0 ? b.count : 20;
    WriteFile(b.dir + "/index.html",
              "<!doctype html><html><head><style>body{font:16px "
              "sans-serif}</style></head><body><h1>Hello</h1>"
              "<p>First paint "
              "reference.</p><script>requestAnimationFrame(function(){requestAnimationFrame("
              "function(){" +
                  post + "('painted');});});</script></body></html>");
  } else if (b.mode == "assets") {
    // assets always averages 5 loads. Even indices are SVG images and odd ones are scripts, so
    // 1000 gives 500 of each.
    b.runs = 5;
    if (b.count <= 0) b.count = 1000;
    g_mkdir_with_parents((b.dir + "/a").c_str(), 0700);
    std::string body;
    for (int i = 0; i < b.count; ++i) {
      const std::string name = "a/" + std::to_string(i);
      if (i % 2 == 0) {
        WriteFile(b.dir + "/" + name + ".svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' "
                  "height='4'/></svg>");
        body += "<img src='" + name + ".svg'>";
      } else {
        WriteFile(b.dir + "/" + name + ".js", "window.n = (window.n || 0) + 1;");
        body += "<script src='" + name + ".js'></script>";
      }
    }
    WriteFile(b.dir + "/index.html", "<!doctype html><html><body>" + body +
                                         "<script>window.addEventListener('load', function(){" +
                                         post + "('loaded');});</script></body></html>");
  } else if (b.mode == "round-trip") {
    b.runs = 1;
    if (b.count <= 0) b.count = 1000;
    WriteFile(b.dir + "/index.html",
              "<!doctype html><html><body><script>var n = 0;"
              "window.reply = function(){ " +
                  post +
                  "({n: ++n}); };"
                  "window.addEventListener('load', function(){ " +
                  post +
                  "('start'); });"
                  "</script></body></html>");
  } else {
    // An unknown mode exits with 2, before any window is created.
    std::fprintf(stderr, "unknown mode %s\n", b.mode.c_str());
    return 2;
  }
  b.pageUri = "file://" + b.dir + "/index.html";

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The handler gets the Bench by address, and it stays valid because gtk_main runs inside this
  // function.
  g_signal_connect(manager, "script-message-received::bench", G_CALLBACK(OnMessage), &b);
  webkit_user_content_manager_register_script_message_handler(manager, "bench");
  b.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(manager));
  webkit_settings_set_allow_file_access_from_file_urls(webkit_web_view_get_settings(b.view), TRUE);
  b.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(b.window), 800, 600);
  gtk_container_add(GTK_CONTAINER(b.window), GTK_WIDGET(b.view));
  gtk_widget_show_all(b.window);
  StartRun(&b);
  gtk_main();
  // The temporary folder of written pages is removed once the loop ends.
  std::system(("rm -rf '" + b.dir + "'").c_str());
  return 0;
}

// The message loop through the engine layer: window.chrome.webview.postMessage and
// PostWebMessageAsJson, the page served from memory.
int LayerRoundTrip(int count) {
  using namespace kru;
  // RTLD_NOW resolves all of the loader's symbols at open time, so a broken library fails here and
  // its dlerror text is printed.
  void* library = dlopen(KRU_ENGINE_LOADER, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto create = reinterpret_cast<PFN_CreateCoreWebView2EnvironmentWithOptions>(
      dlsym(library, "CreateCoreWebView2EnvironmentWithOptions"));
  gchar* data = g_dir_make_tmp("kru-bench-layer-XXXXXX", nullptr);
  const std::string dataDir = data;
  g_free(data);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  // The GtkLayout is the parent widget handed to the engine layer's controller.
  GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(window), layout);
  gtk_widget_show_all(window);

  const std::string page =
      "<!doctype html><html><body><script>var n = 0;"
      "window.chrome.webview.addEventListener('message', function () { "
      "window.chrome.webview.postMessage({n: ++n}); });"
      "window.addEventListener('load', function () { window.chrome.webview.postMessage('start'); "
      "});"
      "</script></body></html>";
  // These objects and the counters are captured by reference in the nested callbacks. They stay
  // valid because gtk_main blocks until a callback quits it.
  ComPtr<ICoreWebView2Environment> env;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  int done = 0;
  Clock::time_point start;
  int status = 1;
  const CreateEnvironmentCompletedHandler onEnvironment = [&](HRESULT,
                                                              ICoreWebView2Environment* e) {
    // A missing environment or controller quits the loop with status still 1.
    if (!e) {
      gtk_main_quit();
      return E_FAIL;
    }
    env = e;
    return env->CreateCoreWebView2Controller(layout, [&](HRESULT, ICoreWebView2Controller* c) {
      if (!c) {
        gtk_main_quit();
        return E_FAIL;
      }
      controller = c;
      controller->put_Bounds(RECT{0, 0, 800, 600});
      controller->get_CoreWebView2(view.put());
      EventRegistrationToken token;
      // Every request, whatever its URL, gets the same in-memory page, which is why Navigate can
      // use a file URL that exists nowhere.
      view->AddWebResourceRequestedFilter("*", WebResourceContext::All);
      view->add_WebResourceRequested(
          [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            ComPtr<ICoreWebView2WebResourceResponse> response;
            env->CreateWebResourceResponse(std::vector<std::uint8_t>(page.begin(), page.end()), 200,
                                           "OK", "Content-Type: text/html", response.put());
            return args->put_Response(response.get());
          },
          &token);
      view->add_WebMessageReceived(
          [&](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*) {
            // The first message, 'start', starts the clock. The loop stops once done passes count,
            // so count 1000 ends on the message with n = 1000, after 1000 round trips.
            if (done == 0) start = Clock::now();
            if (++done > count) {
              const double ms =
                  std::chrono::duration<double, std::milli>(Clock::now() - start).count();
              std::printf("layer-round-trip: %d messages, %.1f ms total, %.1f us per round trip\n",
                          count, ms, ms * 1000.0 / count);
              status = 0;
              gtk_main_quit();
              return S_OK;
            }
            // Each JSON post fires the page's message listener, which posts the next {n}.
            return view->PostWebMessageAsJson("{\"ping\":true}");
          },
          &token);
      return view->Navigate("file:///index.html");
    });
  };
  // The environment is created with default arguments, and everything after it runs from the
  // completion callbacks inside gtk_main.
  create(nullptr, nullptr, nullptr, &onEnvironment);
  gtk_main();
  // The controller is closed only if one was created, then the temporary data folder is deleted.
  if (controller) controller->Close();
  std::system(("rm -rf '" + dataDir + "'").c_str());
  return status;
}
