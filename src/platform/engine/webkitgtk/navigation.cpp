// Navigation events: policy decisions, load progress, source, title, history and new windows.
#include "platform/engine/webkitgtk/engine_internal.h"
#include "platform/engine/webkitgtk/event_args.h"
#include "platform/engine/webkitgtk/view_support.h"

namespace kru::engine {

void WebViewHost::RaiseNavigationCompleted(bool success, WebErrorStatus status) {
  auto args = MakeCom<NavigationCompletedArgs>(success, status, navigationId_);
  events_.NavigationCompleted.Raise(static_cast<ICoreWebView2*>(this), args.get());
}

gboolean WebViewHost::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = webkit_uri_request_get_uri(request);
  const bool user = webkit_navigation_action_is_user_gesture(action);
  // The user's gesture went to a frame of another site: whatever it asks for here may be
  // for the top window, which such a frame never moves (see RaiseNavigationStarting).
  const bool foreignGesture = user && self->lastInputForeign_;

  self->NoteDecision(uri, user, foreignGesture);

  // Links with a target and window.open: let WebKit go on to "create", which raises
  // NewWindowRequested once for both ways of asking.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }

  // Application documents reached by their file:/// name go to the application scheme.
  if (g_ascii_strncasecmp(uri.c_str(), "file:", 5) == 0) {
    webkit_policy_decision_ignore(decision);
    if (foreignGesture) return TRUE;
    const std::string target = ToEngineUri(uri);
    if (target != uri) webkit_web_view_load_uri(self->view_, target.c_str());
    return TRUE;
  }

  // Frames and the top document ask alike and WebKit does not say which frame asks:
  // remember what the decision knows; NavigationStarting is raised when the top
  // document's load starts (load-changed), which frames never cause.
  self->decided_.push_back(
      {uri, user, HeadersFromSoup(webkit_uri_request_get_http_headers(request)), foreignGesture});
  if (self->decided_.size() > 16) self->decided_.erase(self->decided_.begin());
  webkit_policy_decision_use(decision);
  return TRUE;
}

void WebViewHost::RaiseNavigationStarting(bool redirected) {
  // At this point the view's uri property still names the previous document: the
  // decision just taken for the top document names the new one.
  std::string uri;
  bool user = false;
  ComPtr<HttpHeaders> headers;
  bool foreign = false;
  if (!decided_.empty()) {
    uri = decided_.back().uri;
    user = decided_.back().user;
    headers = decided_.back().headers;
    foreign = decided_.back().foreignGesture;
  } else if (const char* current = webkit_web_view_get_uri(view_)) {
    uri = current;
  }
  decided_.clear();
  if (!headers) headers = MakeCom<HttpHeaders>();
  if (!redirected) ++navigationId_;
  pendingNavigationUri_ = uri;
  auto args =
      MakeCom<NavigationStartingArgs>(ToPublicUri(uri), user, redirected, headers, navigationId_);
  events_.NavigationStarting.Raise(static_cast<ICoreWebView2*>(this), args.get());
  // A frame of another site never moves the top window, with the user's gesture or
  // without (the engine refuses the latter itself): the application stays, and a web
  // address opens in the user's browser, as a link with a target does; unless the host,
  // cancelling, took the navigation over.
  if (foreign && !args->cancel && !closed()) OpenInUserBrowser(ToPublicUri(uri));
  // Cancelling: the document's own request is refused as cancelled (the load has
  // already begun), so load-failed and NavigationCompleted follow and the page stays.
  if ((args->cancel || foreign) && !closed()) {
    cancelledUri_ = uri;
    if (!IsAppUri(uri)) webkit_web_view_stop_loading(view_);
  }
}

void WebViewHost::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // The error page that follows a failed load is part of that navigation.
      self->inErrorPage_ = std::exchange(self->errorPagePending_, false);
      if (self->inErrorPage_) break;
      self->loading_ = true;
      self->loadFailed_ = false;
      self->RaiseNavigationStarting(false);
      break;
    case WEBKIT_LOAD_REDIRECTED:
      self->RaiseNavigationStarting(true);
      break;
    case WEBKIT_LOAD_COMMITTED: {
      auto args = MakeCom<ContentLoadingArgs>(self->inErrorPage_, self->navigationId_);
      self->events_.ContentLoading.Raise(static_cast<ICoreWebView2*>(self), args.get());
      break;
    }
    case WEBKIT_LOAD_FINISHED:
      if (std::exchange(self->inErrorPage_, false)) break;  // completed when the load failed
      self->loading_ = false;
      self->pendingNavigationUri_.clear();
      self->RaiseNavigationCompleted(
          !self->loadFailed_, self->loadFailed_ ? self->loadError_ : WebErrorStatus::Unknown);
      self->loadFailed_ = false;
      break;
    default:
      break;
  }
}

gboolean WebViewHost::OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failingUri,
                                   GError* error, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  self->loadFailed_ = true;
  self->loadError_ = MapLoadError(error);
  // Cancelled loads keep the page as it is and get no error page.
  if (self->loadError_ == WebErrorStatus::OperationCanceled) return TRUE;
  self->errorPagePending_ = true;
  if (self->settings_->builtInErrorPage) return FALSE;  // WebKit's own error page
  // Without the built-in page the view shows an empty document where WebKit would put
  // its error page.
  webkit_web_view_load_alternate_html(
      view, "<!doctype html><html><head></head><body></body></html>", failingUri, nullptr);
  return TRUE;
}

void WebViewHost::OnUriChanged(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  auto args = MakeCom<SourceChangedArgs>(self->loading_);
  self->events_.SourceChanged.Raise(static_cast<ICoreWebView2*>(self), args.get());
}

void WebViewHost::OnTitleChanged(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->events_.DocumentTitleChanged.Raise(static_cast<ICoreWebView2*>(self), nullptr);
}

void WebViewHost::OnZoomChanged(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->events_.ZoomFactorChanged.Raise(static_cast<ICoreWebView2Controller*>(self), nullptr);
}

void WebViewHost::OnHistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                   gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->events_.HistoryChanged.Raise(static_cast<ICoreWebView2*>(self), nullptr);
}

// The engine does not say which document asks for a window. The application's own
// documents note theirs first (window.open, links and forms with a target); a window
// for an application page nobody of them noted was asked for by another document
// (remote, data:, sandboxed) and is refused.
bool WebViewHost::TakeOpeningNote(const std::string& publicUri) {
  const gint64 now = g_get_monotonic_time();
  std::erase_if(openingNotes_, [&](const OpeningNote& n) { return now - n.time > 10'000'000; });
  const std::string bare = publicUri.substr(0, publicUri.find_first_of("?#"));
  const auto it = std::find_if(openingNotes_.begin(), openingNotes_.end(),
                               [&](const OpeningNote& n) { return n.uri == bare; });
  if (it == openingNotes_.end()) return false;
  openingNotes_.erase(it);
  return true;
}

GtkWidget* WebViewHost::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  const char* requested = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = requested ? requested : "";
  const bool user = webkit_navigation_action_is_user_gesture(action);
  if (IsAppUri(uri) && !self->TakeOpeningNote(ToPublicUri(uri))) return nullptr;
  auto args = MakeCom<NewWindowRequestedArgs>(ToPublicUri(uri), user);
  self->events_.NewWindowRequested.Raise(static_cast<ICoreWebView2*>(self), args.get());
  // No second engine window here: ordinary web links open in the user's browser.
  if (!args->handled && user && !IsAppUri(uri)) OpenInUserBrowser(uri);
  return nullptr;  // the engine never opens a window of its own
}

void WebViewHost::OpenInUserBrowser(const std::string& uri) {
  const char* scheme = g_uri_peek_scheme(uri.c_str());
  const bool web = scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https") ||
                              g_str_equal(scheme, "mailto"));
  if (web) g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
}

}  // namespace kru::engine
