// A window hosting the browser form the way the runtime's main window does:
// the form fills the window, files come from a ZIP archive, the window's
// caption follows the page title. Used by the display tests and the benchmarks.
//
// browser_host --loader SO --zip ZIP [--password PW] [--dir-name NAME] --start URL
//              [--app-id ID] [--allow-zoom] [--allow-debug] [--allow-context-menu]
//              [--new-window-program PATH] [--xid-file PATH] [--no-requests]
//              [--exit-on-title PREFIX] [--print-title PREFIX] [--webview-js TEXT]
// browser_host --loader SO --packed EXE [...]: the archive behind a packed
//              executable, with its kru.ini (as the runtime reads it) giving the
//              folder, start page, caption, size and the Allow* settings.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/ui/gtk_handles.h"
#include "shared/archive/calculations.h"
#include "shared/archive/exe_utils.h"
#include "shared/archive/zip_archive.h"
#include "shared/browser/browser_form.h"
#include "shared/browser/browser_hosting.h"
#include "shared/browser/edge_ex.h"
#include "shared/settings/mem_ini_file.h"

using namespace kru;

int main(int argc, char** argv) {
  // Defaults match the display tests' fixture: password 'pw', folder 'app' and a test app id.
  std::string packedPath, zipPath, password = "pw", dirName = "app", start, appId = "kru.test.host",
                                   newWindow, xidFile, exitOnTitle, printTitle, webviewJs;
  bool zoom = false, debug = false, contextMenu = false, requests = true;
  // Unknown arguments are skipped, and a value-taking flag at the end of the list gets an empty
  // value.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Consumes the next argument as this flag's value by advancing i.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--loader")
      WebView2LoaderPath = value();
    else if (arg == "--zip")
      zipPath = value();
    else if (arg == "--packed")
      packedPath = value();
    else if (arg == "--password")
      password = value();
    else if (arg == "--dir-name")
      dirName = value();
    else if (arg == "--start")
      start = value();
    else if (arg == "--app-id")
      appId = value();
    else if (arg == "--new-window-program")
      newWindow = value();
    else if (arg == "--xid-file")
      xidFile = value();
    else if (arg == "--exit-on-title")
      exitOnTitle = value();
    else if (arg == "--print-title")
      printTitle = value();
    else if (arg == "--webview-js")
      webviewJs = value();
    else if (arg == "--allow-zoom")
      zoom = true;
    else if (arg == "--allow-debug")
      debug = true;
    else if (arg == "--allow-context-menu")
      contextMenu = true;
    else if (arg == "--no-requests")
      requests = false;
  }
  // Parsing runs before gtk_init, so any GTK options pass through the loop as unknown arguments.
  gtk_init(&argc, &argv);

  // Shared so the archive can hold on to the bytes through SetStream. It stays empty when neither
  // --zip nor --packed is given.
  auto bytes = std::make_shared<TBytes>();
  if (!zipPath.empty()) {
    std::ifstream in(zipPath, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (!packedPath.empty()) {
    TExeUtils(packedPath).GetZipFromExe(*bytes);
    // A packed executable's archive is opened with ArchivePassword(), which overrides --password.
    password = ArchivePassword();
  }
  TZipArchive zip;
  zip.SetPassword(password);
  // Without bytes the archive gets no stream, and the plain path then hands the form no archive at
  // all.
  if (!bytes->empty()) zip.SetStream(bytes);

  std::string caption = "browser host";
  int width = 800, height = 600;
  bool followTitle = true;
  TMemIniFile settings;
  // Packed mode reads kru.ini from the archive. Caption and size come from it, and the caption
  // follows the page only when DynamicAppTitle is set; the plain mode always follows it.
  if (!packedPath.empty()) {
    std::string ini;
    zip.ExtractToStream("kru.ini", ini);
    settings.SetStrings(LoadTextLines(ini));
    caption = settings.ReadString("App", "Name", caption);
    width = settings.ReadInteger("App", "Width", 800);
    height = settings.ReadInteger("App", "Height", 600);
    followTitle = settings.ReadBool("App", "DynamicAppTitle", false);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), caption.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  std::unique_ptr<TBrowserForm> form;
  // In packed mode the allow flags, --start, --dir-name, --app-id and --webview-js are not used:
  // HostBrowserForm takes its settings from the archive.
  if (!packedPath.empty()) {
    // As the runtime's main window does it.
    form = HostBrowserForm(NativeWidgetOf(window), &zip, settings,
                           settings.ReadString("App", "DirName", ""),
                           settings.ReadString("App", "ID", ""),
                           settings.ReadString("App", "IndexHtml", "index.html"), {});
  } else {
    form = std::make_unique<TBrowserForm>();
    gtk_container_add(GTK_CONTAINER(window), GtkWidgetOf(form->Widget()));
    form->SetExeZip(bytes->empty() ? nullptr : &zip);
    form->SetIsRuntime(true);
    form->SetAppDirName(dirName);
    form->SetHandleRequests(requests);
    form->SetRuntimeAppID(appId);
    form->SetWithExternal(true);
    form->SetAllowDebug(debug);
    form->SetAllowZoom(zoom);
    form->SetAllowContextMenu(contextMenu);
    form->SetWebviewJavascript(webviewJs);
    form->SetStartPageURL(start);
  }
  // Set in both modes, once the form exists.
  form->NewWindowProgram = newWindow;
  // The lambda captures locals by reference, and they live past gtk_main. A title with the
  // --exit-on-title prefix is printed and ends the main loop; --print-title only prints.
  form->EdgeBrowser().OnDocumentTitleChanged = [&](TCustomEdgeBrowser&, const std::string& title) {
    if (followTitle) gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    if (!printTitle.empty() && title.rfind(printTitle, 0) == 0) {
      std::printf("%s\n", title.c_str());
      std::fflush(stdout);
    }
    if (!exitOnTitle.empty() && title.rfind(exitOnTitle, 0) == 0) {
      std::printf("%s\n", title.c_str());
      std::fflush(stdout);
      gtk_main_quit();
    }
  };
  // This replaces the form's creation handler, so it forwards to the form's own method to keep the
  // form's behaviour. Failures, or every result when KRU_HOST_TRACE is set, go to stderr.
  form->EdgeBrowser().OnCreateWebViewCompleted = [&](TCustomEdgeBrowser& sender, HRESULT hr) {
    if (Failed(hr) || std::getenv("KRU_HOST_TRACE"))
      std::fprintf(stderr, "web view creation: 0x%08X\n", static_cast<unsigned>(hr));
    form->EdgeBrowserCreateWebViewCompleted(sender, hr);
  };

  gtk_widget_show_all(window);
  // Written after show_all, once the window is realized and has an X id. The display tests poll
  // this file.
  if (!xidFile.empty()) {
    std::ofstream(xidFile) << GDK_WINDOW_XID(gtk_widget_get_window(window)) << "\n";
  }
  gtk_main();
  // The form is released explicitly before main returns.
  form.reset();
  return 0;
}
