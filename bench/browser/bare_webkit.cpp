// The bare reference: one WebKitGTK view in a GTK window loading a page from
// disk, with nothing of ours in between. Prints the page title when it starts
// with a prefix, and exits then if asked to.
//   bench_browser_bare --uri URI --data DIR --print-title PREFIX [--exit]

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {
std::string gPrefix;
bool gExit = false;

void OnTitle(WebKitWebView* view, GParamSpec*, gpointer) {
  const char* title = webkit_web_view_get_title(view);
  if (!title || std::string(title).rfind(gPrefix, 0) != 0) return;
  std::printf("%s\n", title);
  std::fflush(stdout);
  if (gExit) gtk_main_quit();
}
}  // namespace

int main(int argc, char** argv) {
  std::string uri, data = "/tmp/kru-bench-bare-data";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--uri" && i + 1 < argc)
      uri = argv[++i];
    else if (arg == "--data" && i + 1 < argc)
      data = argv[++i];
    else if (arg == "--print-title" && i + 1 < argc)
      gPrefix = argv[++i];
    else if (arg == "--exit")
      gExit = true;
  }
  gtk_init(&argc, &argv);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", data.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "notify::title", G_CALLBACK(OnTitle), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
  gtk_main();
  return 0;
}
