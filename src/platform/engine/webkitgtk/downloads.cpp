// Downloads: which ones the view lets through, and where their files go. Nothing is written
// unless the host names a file for it; the engine's own choice (the downloads folder, else
// the home folder) is never used.
#include "platform/engine/webkitgtk/engine_internal.h"
#include "platform/engine/webkitgtk/event_args.h"
#include "platform/engine/webkitgtk/view_support.h"

namespace kru::engine {

namespace {

// How long a navigation decision stays known for the download it may turn into.
constexpr gint64 kDecisionLifetimeUs = 60'000'000;
// A download no decision is known for counts as the user's when their latest input, outside
// any foreign frame, was this recent.
constexpr gint64 kRecentInputUs = 5'000'000;

}  // namespace

void Environment::OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  auto* host =
      view ? static_cast<WebViewHost*>(g_object_get_data(G_OBJECT(view), "kru-host")) : nullptr;
  if (!host) {
    webkit_download_cancel(download);
    return;
  }
  host->StartDownload(download);
}

void WebViewHost::NoteDecision(const std::string& uri, bool user, bool foreignGesture) {
  const gint64 now = g_get_monotonic_time();
  std::erase_if(recentDecisions_,
                [&](const RecentDecision& d) { return now - d.time > kDecisionLifetimeUs; });
  recentDecisions_.push_back({uri, user, foreignGesture, now});
  if (recentDecisions_.size() > 32) recentDecisions_.erase(recentDecisions_.begin());
}

bool WebViewHost::DownloadAllowed(const std::string& uri) const {
  if (IsAppUri(uri)) return true;  // the application's own content
  const gint64 now = g_get_monotonic_time();
  for (auto it = recentDecisions_.rbegin(); it != recentDecisions_.rend(); ++it) {
    if (it->uri == uri && now - it->time <= kDecisionLifetimeUs)
      return it->user && !it->foreignGesture;
  }
  return !lastInputForeign_ && lastInputTime_ != 0 && now - lastInputTime_ <= kRecentInputUs;
}

void WebViewHost::StartDownload(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* requested = request ? webkit_uri_request_get_uri(request) : nullptr;
  const std::string uri = requested ? requested : "";
  if (closed() || !DownloadAllowed(uri)) {
    g_printerr("Kestrune: a download the user did not ask for was refused: %s\n", uri.c_str());
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(
      download, "decide-destination",
      G_CALLBACK(+[](WebKitDownload* d, gchar* suggested, gpointer) -> gboolean {
        WebKitWebView* view = webkit_download_get_web_view(d);
        auto* host = view ? static_cast<WebViewHost*>(g_object_get_data(G_OBJECT(view), "kru-host"))
                          : nullptr;
        if (!host) {
          webkit_download_cancel(d);
          return TRUE;
        }
        ComPtr<WebViewHost> keep(host);
        host->DecideDownloadDestination(d, suggested ? suggested : "");
        return TRUE;
      }),
      nullptr);
}

void WebViewHost::DecideDownloadDestination(WebKitDownload* download,
                                            const std::string& suggested) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* requested = request ? webkit_uri_request_get_uri(request) : nullptr;
  // Only a bare name is suggested: no folder of the server's choosing.
  gchar* base = g_path_get_basename(suggested.empty() ? "download" : suggested.c_str());
  std::string name = base;
  g_free(base);
  if (name == "." || name == "/" || name == "..") name = "download";
  auto args = MakeCom<DownloadStartingArgs>(ToPublicUri(requested ? requested : ""), name);
  events_.DownloadStarting.Raise(static_cast<ICoreWebView2*>(this), args.get());
  if (args->cancel || args->path.empty() || !g_path_is_absolute(args->path.c_str())) {
    webkit_download_cancel(download);
    return;
  }
  // The host chose this file (a save dialog asked before replacing one).
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, args->path.c_str());
}

}  // namespace kru::engine
