/*
 * Shared helpers for the window benchmarks, plus a host that shows a packed application the way
 * the runtime does. Without a display, the program runs itself again under a display script.
 * Memory readings come from /proc/self/status. Waiting means pumping the GLib main loop until a
 * page title starts with a given prefix. TBenchHost reads the archive into memory, builds the main
 * form with a hosted browser form, and connects the bridge module. The title-changed handler
 * copies each page title into FTitle, and WaitForTitlePrefix runs the loop that delivers those
 * changes. The host must be built after StartWithDisplay has started GTK.
 */
#include "bench_host.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "shared/bridge/bridge_glue.h"
#include "shared/browser/browser_hosting.h"
#include "shared/browser/edge_ex.h"
#include "shared/settings/mem_ini_file.h"

namespace kru::bench {

bool StartWithDisplay(int& argc, char**& argv) {
  // The marker is set before exec, so a second start that still lacks a display goes on instead of
  // running itself again forever. execl returns only on failure.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("KRU_BENCH_NO_REEXEC") == nullptr) {
    setenv("KRU_BENCH_NO_REEXEC", "1", 1);
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    execl("/bin/bash", "bash", KRU_WITH_DISPLAY, self.c_str(), static_cast<char*>(nullptr));
    std::perror("with_display.sh");
    return false;
  }
  gtk_init(&argc, &argv);
  WebView2LoaderPath = KRU_LOADER_PATH;
  return true;
}

// Matches the key only at the start of a line. strtol skips the spaces after it, so "VmRSS:
// 123456 kB" gives 123456. If the file cannot be read or the key is absent, the result is -1.
long StatusKiB(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  }
  return -1;
}

long ResidentKiB() {
  return StatusKiB("VmRSS:");
}

void WaitForTitlePrefix(const std::string& title, const std::string& prefix, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Each iteration blocks until some event comes, so the deadline is checked only between events.
  // The title is taken by reference, so updates made by signal handlers are seen.
  while (title.rfind(prefix, 0) != 0 && std::chrono::steady_clock::now() < end) {
    g_main_context_iteration(nullptr, TRUE);
  }
}

TBenchHost::TBenchHost(const std::filesystem::path& zipPath, const std::string& password) {
  auto bytes = std::make_shared<TBytes>();
  {
    std::ifstream in(zipPath, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  FZip.SetPassword(password);
  FZip.SetStream(bytes);

  FMainForm.SetBounds(50, 50, 600, 400);
  FModule = std::make_unique<TBrowserExternalModule>();
  FModule->SetExeZip(&FZip);
  // No settings file: the engine options keep their defaults; start page file:///index.html.
  FBrowserForm =
      HostBrowserForm(FMainForm.ClientArea(), &FZip, TMemIniFile(), "app", "", "index.html", {});
  ConnectBrowserExternalModule(*FModule, FMainForm, *FBrowserForm);
  // The handler keeps this, which stays valid because the host cannot be copied and the handler's
  // form is released in the destructor.
  FBrowserForm->EdgeBrowser().OnDocumentTitleChanged =
      [this](TCustomEdgeBrowser&, const std::string& title) { FTitle = title; };
  FMainForm.Show();
  gtk_widget_show_all(GTK_WIDGET(FMainForm.Handle()));
}

TBenchHost::~TBenchHost() {
  // The module goes first, then the browser form. The main form and the archive they use are
  // destroyed afterwards by the members' own destruction.
  FModule.reset();
  FBrowserForm.reset();
}

void TBenchHost::WaitForTitlePrefix(const std::string& prefix, int seconds) const {
  bench::WaitForTitlePrefix(FTitle, prefix, seconds);
}

}  // namespace kru::bench
