// Menu benchmark in a real window with the real engine: kru.mainMenu.setItems with 1,000
// items in three levels (10 top-level items, 9 below each, 10 leaves below those), time
// from the call to its reply, against the same tree built directly with GTK in a bare menu
// bar in the same run (limit: 1.5 times); and, for the record, the time to answer 10,000
// items at one level and a caption of 1 MB. Each side builds the tree anew several times and
// the median counts. Without a display it runs itself again under
// tests/support/with_display.sh.

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_host.h"
#include "shared/archive/zip_writer.h"

namespace {

// With 15 rounds the median is the eighth time after sorting, index 7.
constexpr int kRounds = 15;

// Ten top items, each with nine groups of ten leaves, make 10 + 90 + 900 = 1,000 items; & marks
// the mnemonic, as _ does on the GTK side. Each round first empties the menu with "[]" outside the
// timing, then times only the full setItems and pauses 20 ms. The title "kru:median:flat:big" is
// what main parses; an error title still starts with "kru".
constexpr const char* kKruPage = R"HTML(<!doctype html><html><body><script>
function tree() {
  var top = [];
  for (var a = 0; a < 10; a++) {
    var mid = [];
    for (var b = 0; b < 9; b++) {
      var leaves = [];
      for (var c = 0; c < 10; c++) leaves.push({ id: a * 1000 + b * 10 + c, caption: "Leaf &" + c });
      mid.push({ id: a * 100 + b, caption: "Group &" + b, items: leaves });
    }
    top.push({ id: a, caption: "Menu &" + a, items: mid });
  }
  return JSON.stringify(top);
}
(async function () {
  try {
    var text = tree();
    var times = [];
    for (var i = 0; i < ROUNDS; i++) {
      await kru.mainMenu.setItems({ items: "[]" });
      var t0 = performance.now();
      await kru.mainMenu.setItems({ items: text });
      times.push(performance.now() - t0);
      await new Promise(function (r) { setTimeout(r, 20); });
    }
    times.sort(function (x, y) { return x - y; });
    var median = times[Math.floor(times.length / 2)];
    // The large cases a page may send: 10,000 items at one level, a 1 MB caption.
    var flat = [];
    for (var i = 0; i < 10000; i++) flat.push({ id: i, caption: "Item &" + i });
    var big = JSON.stringify([{ id: 1, caption: "W".repeat(1 << 20) }]);
    flat = JSON.stringify(flat);
    await kru.mainMenu.setItems({ items: "[]" });
    t0 = performance.now();
    await kru.mainMenu.setItems({ items: flat });
    var flatMs = performance.now() - t0;
    await kru.mainMenu.setItems({ items: "[]" });
    t0 = performance.now();
    await kru.mainMenu.setItems({ items: big });
    var bigMs = performance.now() - t0;
    document.title = "kru:" + median + ":" + flatMs + ":" + bigMs;
  } catch (e) {
    document.title = "kru-error:" + e;
  }
})();
</script></body></html>)HTML";

// The underscore in a caption marks the mnemonic; each item is shown as soon as it is made, so the
// bar appears complete once it is shown.
GtkWidget* BareItem(const std::string& caption) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(caption.c_str());
  gtk_widget_show(item);
  return item;
}

// The same tree as plain GTK menu items in a bar that then joins the window.
double BareBuild(GtkWidget* box, GtkWidget*& bar) {
  const auto t0 = std::chrono::steady_clock::now();
  if (bar != nullptr) gtk_widget_destroy(bar);
  bar = gtk_menu_bar_new();
  for (int a = 0; a < 10; ++a) {
    GtkWidget* top = BareItem("Menu _" + std::to_string(a));
    GtkWidget* topMenu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), topMenu);
    for (int b = 0; b < 9; ++b) {
      GtkWidget* mid = BareItem("Group _" + std::to_string(b));
      GtkWidget* midMenu = gtk_menu_new();
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(mid), midMenu);
      for (int c = 0; c < 10; ++c) {
        GtkWidget* leaf = BareItem("Leaf _" + std::to_string(c));
        g_signal_connect(leaf, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer) {}), nullptr);
        gtk_menu_shell_append(GTK_MENU_SHELL(midMenu), leaf);
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(topMenu), mid);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  gtk_widget_show(bar);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double RunBare() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(window);
  GtkWidget* bar = nullptr;
  std::vector<double> times;
  for (int i = 0; i < kRounds; ++i) {
    // Pending events are handled after each build and outside the timing, so realizing and drawing
    // the bar do not reach the next round's measurement.
    times.push_back(BareBuild(box, bar));
    while (gtk_events_pending()) gtk_main_iteration();
  }
  // Destroying the window also destroys the box and the last bar inside it.
  gtk_widget_destroy(window);
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!kru::bench::StartWithDisplay(argc, argv)) return 1;

  // The bare side runs first, in the same process and on the same display, before the host window
  // exists.
  const double bareMs = RunBare();

  const auto zipPath = std::filesystem::temp_directory_path() /
                       ("kru-bench-menus-" + std::to_string(getpid()) + ".zip");
  {
    std::string page = kKruPage;
    const std::string key = "ROUNDS";
    // The page must contain ROUNDS; if find returned npos, replace would throw std::out_of_range.
    page.replace(page.find(key), key.size(), std::to_string(kRounds));
    kru::TZipWriter writer(zipPath, "pw");
    writer.AddBytes("app/index.html", page);
    writer.Finish();
  }
  kru::bench::TBenchHost host(zipPath, "pw");
  std::filesystem::remove(zipPath);
  // The prefix "kru" matches both "kru:" and "kru-error:", so the wait also ends on an error,
  // which the sscanf below then rejects.
  host.ClearTitle();
  host.WaitForTitlePrefix("kru", 600);
  const std::string& title = host.Title();

  double kruMs = -1, flatMs = -1, bigMs = -1;
  if (std::sscanf(title.c_str(), "kru:%lf:%lf:%lf", &kruMs, &flatMs, &bigMs) != 3) {
    std::printf("kru page did not finish: \"%s\"\n", title.c_str());
    return 1;
  }
  // For a bare median of 40 ms and 55 ms through kru, the ratio is 1.375, within the 1.5 limit; a
  // bare time of zero or less fails the run rather than dividing by it.
  const double ratio = bareMs > 0 ? kruMs / bareMs : 0;
  std::printf("bare GTK menu bar, 1,000 items in three levels: %.1f ms (median of %d)\n", bareMs,
              kRounds);
  std::printf(
      "kru.mainMenu.setItems, same tree, call to reply: %.1f ms (median of %d), %.2f x bare\n",
      kruMs, kRounds, ratio);
  // The 10,000-item and 1 MB caption times are printed only and play no part in the pass decision.
  std::printf(
      "kru.mainMenu.setItems, 10,000 items at one level: %.1f ms; a 1 MB caption: %.1f ms\n",
      flatMs, bigMs);
  const bool pass = bareMs > 0 && ratio <= 1.5;
  std::printf("%s\n", pass ? "PASS" : "FAIL");
  return pass ? 0 : 1;
}
