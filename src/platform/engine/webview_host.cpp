// The controller and web view over one WebKitWebView.
#include <libsoup/soup.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/engine/content_input_stream.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/media_stream_server.h"

namespace kru::engine {
namespace {

// ---- event arguments ----

class NavigationStartingArgs final : public RefCounted<ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::string uri, bool user, bool redirected, ComPtr<HttpHeaders> headers,
                         std::uint64_t id)
      : uri_(std::move(uri)),
        user_(user),
        redirected_(redirected),
        headers_(std::move(headers)),
        id_(id) {}
  HRESULT get_Uri(std::string* v) override { return Get(v, uri_); }
  HRESULT get_IsUserInitiated(bool* v) override { return Get(v, user_); }
  HRESULT get_IsRedirected(bool* v) override { return Get(v, redirected_); }
  // The caller receives its own reference, so `AddRef` comes before the raw pointer is handed out;
  // `headers_` is never null here because `RaiseNavigationStarting` substitutes an empty header
  // set when no decision supplied one.
  HRESULT get_RequestHeaders(ICoreWebView2HttpHeaders** v) override {
    if (!v) return E_POINTER;
    headers_->AddRef();
    *v = headers_.get();
    return S_OK;
  }
  HRESULT get_Cancel(bool* v) override { return Get(v, cancel); }
  HRESULT put_Cancel(bool v) override {
    cancel = v;
    return S_OK;
  }
  HRESULT get_NavigationId(std::uint64_t* v) override { return Get(v, id_); }
  // Public so that `RaiseNavigationStarting` can read the handlers' answer once `Raise` returns; a
  // true value makes the host refuse or stop the document load.
  bool cancel = false;

 private:
  // Shared getter shape for these event arguments: a null out pointer gives `E_POINTER`, otherwise
  // the stored value is copied out and `S_OK` returned.
  template <class T>
  static HRESULT Get(T* out, const T& value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  std::string uri_;
  bool user_, redirected_;
  ComPtr<HttpHeaders> headers_;
  std::uint64_t id_;
};

// Same contract as the private `Get` above, used by the remaining argument classes: `E_POINTER`
// for a null destination, otherwise a copy of the value and `S_OK`.
template <class T>
HRESULT Out(T* out, const T& value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

// Values are fixed at construction by `RaiseNavigationCompleted`; on success the status passed in
// is `WebErrorStatus::Unknown`, and the id is the one the matching `NavigationStarting` carried.
class NavigationCompletedArgs final : public RefCounted<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(bool success, WebErrorStatus status, std::uint64_t id)
      : success_(success), status_(status), id_(id) {}
  HRESULT get_IsSuccess(bool* v) override { return Out(v, success_); }
  HRESULT get_WebErrorStatus(WebErrorStatus* v) override { return Out(v, status_); }
  HRESULT get_NavigationId(std::uint64_t* v) override { return Out(v, id_); }

 private:
  bool success_;
  WebErrorStatus status_;
  std::uint64_t id_;
};

class SourceChangedArgs final : public RefCounted<ICoreWebView2SourceChangedEventArgs> {
 public:
  // The flag is the host's `loading_` at the moment the view's uri changed: true while a top-level
  // load is in progress, false for a uri change outside a load.
  explicit SourceChangedArgs(bool newDocument) : newDocument_(newDocument) {}
  HRESULT get_IsNewDocument(bool* v) override { return Out(v, newDocument_); }

 private:
  bool newDocument_;
};

class ContentLoadingArgs final : public RefCounted<ICoreWebView2ContentLoadingEventArgs> {
 public:
  // `errorPage` is true when the committed document is the error page shown after a failed load,
  // so handlers can tell it from the document that was asked for.
  ContentLoadingArgs(bool errorPage, std::uint64_t id) : errorPage_(errorPage), id_(id) {}
  HRESULT get_IsErrorPage(bool* v) override { return Out(v, errorPage_); }
  HRESULT get_NavigationId(std::uint64_t* v) override { return Out(v, id_); }

 private:
  bool errorPage_;
  std::uint64_t id_;
};

class NewWindowRequestedArgs final : public RefCounted<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  // `OnCreate` reads `handled` after the handlers run; an unhandled user-initiated request for a
  // non-application uri may then be passed to the desktop's default handler.
  NewWindowRequestedArgs(std::string uri, bool user) : uri_(std::move(uri)), user_(user) {}
  HRESULT get_Uri(std::string* v) override { return Out(v, uri_); }
  HRESULT get_IsUserInitiated(bool* v) override { return Out(v, user_); }
  HRESULT get_Handled(bool* v) override { return Out(v, handled); }
  HRESULT put_Handled(bool v) override {
    handled = v;
    return S_OK;
  }
  bool handled = false;

 private:
  std::string uri_;
  bool user_;
};

class PermissionRequestedArgs final : public RefCounted<ICoreWebView2PermissionRequestedEventArgs> {
 public:
  PermissionRequestedArgs(std::string uri, PermissionKind kind)
      : uri_(std::move(uri)), kind_(kind) {}
  HRESULT get_Uri(std::string* v) override { return Out(v, uri_); }
  HRESULT get_PermissionKind(PermissionKind* v) override { return Out(v, kind_); }
  // The engine's permission request carries no user-gesture flag, so this always reports false.
  HRESULT get_IsUserInitiated(bool* v) override { return Out(v, false); }
  HRESULT get_State(PermissionState* v) override { return Out(v, state); }
  // Anything but the three known states is refused, so `state` only ever holds `Default`, `Allow`
  // or `Deny` when `OnPermissionRequest` reads it.
  HRESULT put_State(PermissionState v) override {
    if (v != PermissionState::Default && v != PermissionState::Allow &&
        v != PermissionState::Deny) {
      return E_INVALIDARG;
    }
    state = v;
    return S_OK;
  }
  PermissionState state = PermissionState::Default;

 private:
  std::string uri_;
  PermissionKind kind_;
};

class ScriptDialogOpeningArgs final : public RefCounted<ICoreWebView2ScriptDialogOpeningEventArgs> {
 public:
  // `OnScriptDialog` reads `accepted` and `resultText` back after the handlers run; `resultText`
  // is applied only to an accepted `Prompt`, and `accepted` also answers `Confirm` and
  // `BeforeUnload`.
  ScriptDialogOpeningArgs(std::string uri, ScriptDialogKind kind, std::string message,
                          std::string defaultText)
      : uri_(std::move(uri)),
        kind_(kind),
        message_(std::move(message)),
        defaultText_(std::move(defaultText)) {}
  HRESULT get_Uri(std::string* v) override { return Out(v, uri_); }
  HRESULT get_Kind(ScriptDialogKind* v) override { return Out(v, kind_); }
  HRESULT get_Message(std::string* v) override { return Out(v, message_); }
  HRESULT get_DefaultText(std::string* v) override { return Out(v, defaultText_); }
  HRESULT get_ResultText(std::string* v) override { return Out(v, resultText); }
  HRESULT put_ResultText(const std::string& v) override {
    resultText = v;
    return S_OK;
  }
  HRESULT Accept() override {
    accepted = true;
    return S_OK;
  }
  std::string resultText;
  bool accepted = false;

 private:
  std::string uri_;
  ScriptDialogKind kind_;
  std::string message_, defaultText_;
};

class WebMessageReceivedArgs final : public RefCounted<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  // The source is the frame's public uri, or "null" when the frame's origin does not match its
  // URL; `json` is the message text exactly as the page sent it.
  WebMessageReceivedArgs(std::string source, std::string json)
      : source_(std::move(source)), json_(std::move(json)) {}
  HRESULT get_Source(std::string* v) override { return Out(v, source_); }
  HRESULT get_WebMessageAsJson(std::string* v) override { return Out(v, json_); }
  HRESULT TryGetWebMessageAsString(std::string* v) override {
    if (!v) return E_POINTER;
    // Parsing is done without exceptions: malformed text yields a discarded value. Only a JSON
    // string succeeds, so "\"hi\"" gives hi while 42 or {"a":1} give `E_INVALIDARG`.
    auto parsed = nlohmann::json::parse(json_, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_string()) return E_INVALIDARG;
    *v = parsed.get<std::string>();
    return S_OK;
  }

 private:
  std::string source_, json_;
};

class WebResourceRequest final : public RefCounted<ICoreWebView2WebResourceRequest> {
 public:
  // Built by `AnswerAppRequest` with the public uri and a body that `ReadAll` has already read in
  // full, so handlers see a complete byte vector rather than a stream.
  WebResourceRequest(std::string uri, std::string method, ComPtr<HttpHeaders> headers,
                     std::vector<std::uint8_t> body)
      : uri_(std::move(uri)),
        method_(std::move(method)),
        headers_(std::move(headers)),
        body_(std::move(body)) {}
  HRESULT get_Uri(std::string* v) override { return Out(v, uri_); }
  HRESULT get_Method(std::string* v) override { return Out(v, method_); }
  // Hands out an extra reference to the shared header object, which the caller must release.
  HRESULT get_Headers(ICoreWebView2HttpHeaders** v) override {
    if (!v) return E_POINTER;
    headers_->AddRef();
    *v = headers_.get();
    return S_OK;
  }
  HRESULT get_Content(std::vector<std::uint8_t>* v) override { return Out(v, body_); }

 private:
  std::string uri_, method_;
  ComPtr<HttpHeaders> headers_;
  std::vector<std::uint8_t> body_;
};

class WebResourceRequestedArgs final
    : public RefCounted<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  // The request is shared by reference and the context comes from `HandleSchemeRequest`'s guess or
  // the media server's `Media`; `response` stays null unless a handler sets one.
  WebResourceRequestedArgs(ComPtr<WebResourceRequest> request, WebResourceContext context)
      : request_(std::move(request)), context_(context) {}
  HRESULT get_Request(ICoreWebView2WebResourceRequest** v) override {
    if (!v) return E_POINTER;
    request_->AddRef();
    *v = request_.get();
    return S_OK;
  }
  HRESULT get_Response(ICoreWebView2WebResourceResponse** v) override {
    if (!v) return E_POINTER;
    // No response yet is not an error: the out pointer receives null and `S_OK`, and a reference
    // is added only when there is a response.
    if (response) response->AddRef();
    *v = response.get();
    return S_OK;
  }
  HRESULT put_Response(ICoreWebView2WebResourceResponse* v) override {
    // Only responses made by CreateWebResourceResponse can be served.
    if (v && !dynamic_cast<WebResourceResponse*>(v)) return E_INVALIDARG;
    // Valid because the check above passed or `v` is null; assigning null clears any earlier
    // response, so the request falls back to 404.
    response = static_cast<WebResourceResponse*>(v);
    return S_OK;
  }
  HRESULT get_ResourceContext(WebResourceContext* v) override { return Out(v, context_); }
  // Read by `AnswerAppRequest` after every handler has run, so the last handler to set it wins.
  ComPtr<WebResourceResponse> response;

 private:
  ComPtr<WebResourceRequest> request_;
  WebResourceContext context_;
};

class ProcessFailedArgs final : public RefCounted<ICoreWebView2ProcessFailedEventArgs> {
 public:
  // Only `OnProcessTerminated` creates these, always with `RenderProcessExited`.
  explicit ProcessFailedArgs(ProcessFailedKind kind) : kind_(kind) {}
  HRESULT get_ProcessFailedKind(ProcessFailedKind* v) override { return Out(v, kind_); }

 private:
  ProcessFailedKind kind_;
};

class MoveFocusRequestedArgs final : public RefCounted<ICoreWebView2MoveFocusRequestedEventArgs> {
 public:
  // `OnToplevelFocus` returns `handled` to GTK: true stops the window's own focus search, false
  // lets focus leave the view as usual.
  explicit MoveFocusRequestedArgs(MoveFocusReason reason) : reason_(reason) {}
  HRESULT get_Reason(MoveFocusReason* v) override { return Out(v, reason_); }
  HRESULT get_Handled(bool* v) override { return Out(v, handled); }
  HRESULT put_Handled(bool v) override {
    handled = v;
    return S_OK;
  }
  bool handled = false;

 private:
  MoveFocusReason reason_;
};

class AcceleratorKeyPressedArgs final
    : public RefCounted<ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  // Filled in by `HandleKey`: `lParam` is packed from scan code and flags by `KeyLParam`, and
  // `modifiers` is a mask with 1 for Shift, 2 for Ctrl and 4 for Alt.
  AcceleratorKeyPressedArgs(KeyEventKind kind, std::uint32_t key, std::int32_t lParam,
                            std::uint32_t modifiers)
      : kind_(kind), key_(key), lParam_(lParam), modifiers_(modifiers) {}
  HRESULT get_KeyEventKind(KeyEventKind* v) override { return Out(v, kind_); }
  HRESULT get_VirtualKey(std::uint32_t* v) override { return Out(v, key_); }
  HRESULT get_KeyEventLParam(std::int32_t* v) override { return Out(v, lParam_); }
  HRESULT get_Modifiers(std::uint32_t* v) override { return Out(v, modifiers_); }
  HRESULT get_Handled(bool* v) override { return Out(v, handled); }
  HRESULT put_Handled(bool v) override {
    handled = v;
    return S_OK;
  }
  // True makes `HandleKey` report the key as consumed, so GTK stops propagating it and the zoom
  // shortcuts below are skipped.
  bool handled = false;

 private:
  KeyEventKind kind_;
  std::uint32_t key_;
  std::int32_t lParam_;
  std::uint32_t modifiers_;
};

// Copies every header pair in libsoup's iteration order; a null header set gives an empty
// `HttpHeaders`, and a missing value becomes an empty string.
ComPtr<HttpHeaders> HeadersFromSoup(SoupMessageHeaders* soup) {
  std::vector<std::pair<std::string, std::string>> items;
  if (soup) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value))
      items.emplace_back(name, value ? value : "");
  }
  return MakeCom<HttpHeaders>(std::move(items));
}

// Reads synchronously in 16 KiB chunks until end of stream or an error. For example, 40000 bytes
// take reads of 16384, 16384 and 7232, then a 0 ends the loop.
std::vector<std::uint8_t> ReadAll(GInputStream* stream) {
  std::vector<std::uint8_t> out;
  if (!stream) return out;
  std::uint8_t buffer[16384];
  while (true) {
    const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    // Zero is end of stream and -1 is an error; either way the bytes gathered so far are returned
    // and the error itself is dropped.
    if (n <= 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

WebErrorStatus MapLoadError(const GError* error) {
  // Without an error the status is `Unknown`; each domain below maps only the listed codes, and
  // everything else also falls through to `Unknown`.
  if (!error) return WebErrorStatus::Unknown;
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    switch (error->code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED:
        return WebErrorStatus::OperationCanceled;
      case WEBKIT_NETWORK_ERROR_TRANSPORT:
      case WEBKIT_NETWORK_ERROR_FAILED:
        return WebErrorStatus::CannotConnect;
      case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
        return WebErrorStatus::UnexpectedError;
      default:
        return WebErrorStatus::Unknown;
    }
  }
  // Treated as a cancellation, so `OnLoadFailed` keeps the page and shows no error page for it.
  if (error->domain == WEBKIT_POLICY_ERROR &&
      error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) {
    return WebErrorStatus::OperationCanceled;
  }
  if (error->domain == G_TLS_ERROR) return WebErrorStatus::CertificateIsInvalid;
  if (error->domain == G_RESOLVER_ERROR) return WebErrorStatus::HostNameNotResolved;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_TIMED_OUT:
        return WebErrorStatus::Timeout;
      case G_IO_ERROR_CONNECTION_REFUSED:
        return WebErrorStatus::CannotConnect;
      case G_IO_ERROR_HOST_NOT_FOUND:
        return WebErrorStatus::HostNameNotResolved;
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
        return WebErrorStatus::ServerUnreachable;
      case G_IO_ERROR_CONNECTION_CLOSED:
        return WebErrorStatus::ConnectionAborted;
      case G_IO_ERROR_CANCELLED:
        return WebErrorStatus::OperationCanceled;
      default:
        break;
    }
  }
  return WebErrorStatus::Unknown;
}

// Runs fn on the main loop after the current call has returned.
void Later(std::function<void()> fn) {
  // The callable is boxed on the heap because GLib passes a single pointer; the destroy notify
  // below deletes it after its one run.
  auto* boxed = new std::function<void()>(std::move(fn));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Returning `G_SOURCE_REMOVE` makes the idle source fire exactly once.
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, g_main_context_default());
  // Once attached, the main context holds the source, so dropping this reference leaves it alive
  // until it has run.
  g_source_unref(source);
}

}  // namespace

// ---- creation and teardown ----

ComPtr<WebViewHost> WebViewHost::Create(Environment* env, GtkWidget* parent, HRESULT* hr) {
  // The `ComPtr` holds the creating reference; every callback registered below gets only a raw
  // pointer, and each one takes its own `ComPtr` while it runs.
  ComPtr<WebViewHost> host(new WebViewHost());
  host->env_ = env;
  host->parent_ = parent;
  // Settings receive a pointer back to the host; `Close` calls `Detach` on them before the host
  // can go away.
  host->settings_ = MakeCom<Settings>(host.get());
  host->contentManager_ = webkit_user_content_manager_new();
  WebKitSettings* settings = webkit_settings_new();
  // The view shares the environment's web context but has its own content manager, so scripts
  // added by `AddScriptToExecuteOnDocumentCreated` reach only this view.
  GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", env->context(),
                                              "user-content-manager", host->contentManager_,
                                              "settings", settings, nullptr));
  // The view now holds the settings object, so the local reference is dropped.
  g_object_unref(settings);
  // Sinking the floating reference gives the host a strong reference of its own, released only in
  // `Close` after the widget is destroyed.
  host->view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(widget));
  // Code that has only the widget can find its host through this key; `Close` clears it before the
  // widget goes.
  g_object_set_data(G_OBJECT(widget), "kru-host", host.get());
  if (!env->corsPath().empty()) {
    const std::string http = "http://*" + env->corsPath() + "/*";
    const std::string https = "https://*" + env->corsPath() + "/*";
    const char* allowlist[] = {http.c_str(), https.c_str(), nullptr};
    webkit_web_view_set_cors_allowlist(host->view_, allowlist);
  }
  // Settings are applied before any signal is connected, so no handler runs against a view whose
  // settings have not been set yet.
  host->ApplySettings();
  host->ConnectSignals();
  // Media requests made by the media server take the same route as scheme requests, with `Media`
  // context and `GET`, so filters and `WebResourceRequested` handlers apply to them too; `Close`
  // calls `Shutdown` on the server and drops it.
  host->media_ = std::make_shared<MediaStreamServer>(
      [self = host.get()](const std::string& uri, ComPtr<HttpHeaders> headers) {
        ComPtr<WebViewHost> keep(self);
        return self->AnswerAppRequest(uri, WebResourceContext::Media, "GET", std::move(headers),
                                      nullptr);
      });

  // GtkLayout and GtkFixed place the view at the origin until `put_Bounds` moves it; any other
  // container just adds the view and lays it out itself.
  if (GTK_IS_LAYOUT(parent)) {
    gtk_layout_put(GTK_LAYOUT(parent), widget, 0, 0);
  } else if (GTK_IS_FIXED(parent)) {
    gtk_fixed_put(GTK_FIXED(parent), widget, 0, 0);
  } else {
    gtk_container_add(GTK_CONTAINER(parent), widget);
  }
  gtk_widget_show(widget);
  // Connected after the parent's own handler, so the bounds set by `AllocateBounds` replace the
  // natural size the parent has just given.
  if (GTK_IS_LAYOUT(parent) || GTK_IS_FIXED(parent)) {
    host->parentAllocateHandler_ = g_signal_connect_after(
        parent, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer self) {
          static_cast<WebViewHost*>(self)->AllocateBounds();
        }),
        host.get());
  }
  *hr = S_OK;
  // No step above reports failure, so the result is always `S_OK` with a live host.
  return host;
}

WebViewHost::~WebViewHost() {
  // `Close` does nothing if already closed; the content manager is released only here, after the
  // view that used it has been destroyed.
  Close();
  if (contentManager_) g_object_unref(contentManager_);
}

HRESULT WebViewHost::Close() {
  if (closed()) return S_OK;
  // The view pointer is taken out first and the steps below work on the local copy.
  WebKitWebView* view = std::exchange(view_, nullptr);
  if (toplevel_ && toplevelFocusHandler_)
    g_signal_handler_disconnect(toplevel_, toplevelFocusHandler_);
  toplevel_ = nullptr;
  toplevelFocusHandler_ = 0;
  if (parentAllocateHandler_ != 0) {
    // The parent outlives the view here, so its size-allocate handler must not call back into a
    // closed host.
    g_signal_handler_disconnect(parent_, std::exchange(parentAllocateHandler_, 0));
  }
  // Every handler that `ConnectSignals` gave this host as data is removed before the widget is
  // destroyed, so the destroy handler does not call `Close` a second time.
  g_signal_handlers_disconnect_by_data(view, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view), this);
  g_object_set_data(G_OBJECT(view), "kru-host", nullptr);
  // Destroying removes the view from its parent; the unref then drops the reference taken by
  // `g_object_ref_sink` in `Create`.
  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
  settings_->Detach();
  // `std::exchange` makes sure `Shutdown` runs once and the server is released even if `Close` is
  // entered again.
  if (auto media = std::exchange(media_, nullptr)) media->Shutdown();
  // Handlers may hold references to this object: drop them.
  zoomFactorChanged_.clear();
  moveFocusRequested_.clear();
  gotFocus_.clear();
  lostFocus_.clear();
  acceleratorKeyPressed_.clear();
  navigationStarting_.clear();
  navigationCompleted_.clear();
  sourceChanged_.clear();
  historyChanged_.clear();
  contentLoading_.clear();
  documentTitleChanged_.clear();
  newWindowRequested_.clear();
  frameNavigationStarting_.clear();
  frameNavigationCompleted_.clear();
  webResourceRequested_.clear();
  scriptDialogOpening_.clear();
  permissionRequested_.clear();
  processFailed_.clear();
  webMessageReceived_.clear();
  fullScreenChanged_.clear();
  windowCloseRequested_.clear();
  return S_OK;
}

void WebViewHost::ApplySettings() {
  // `Create` calls this once the view exists; on a closed host there is no view to configure.
  if (closed()) return;
  WebKitSettings* s = webkit_web_view_get_settings(view_);
  const BrowserArguments& args = env_->arguments();
  // Scripts of the page follow the setting; ExecuteScript and document scripts always run.
  webkit_settings_set_enable_javascript(s, TRUE);
  // Only the markup setting follows `script`; JavaScript as a whole stays enabled, as the comment
  // above says.
  webkit_settings_set_enable_javascript_markup(s, settings_->script);
  webkit_settings_set_enable_developer_extras(s, settings_->devTools);
  // Turning dev tools off also closes an inspector that is already open.
  if (!settings_->devTools) webkit_web_inspector_close(webkit_web_view_get_inspector(view_));
  webkit_settings_set_disable_web_security(s, args.disableWebSecurity);
  // Application pages are local: without this, a local origin may not start Workers.
  // It widens access only between local documents, not to other origins.
  webkit_settings_set_allow_file_access_from_file_urls(s, TRUE);
  // Autoplay without a gesture must be asked for through the environment's arguments; by default,
  // playback needs a user gesture.
  webkit_settings_set_media_playback_requires_user_gesture(s, !args.autoplayWithoutGesture);
  // window.open reaches NewWindowRequested; the engine itself opens no window.
  webkit_settings_set_javascript_can_open_windows_automatically(s, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(s, args.logging);
}

void WebViewHost::ConnectSignals() {
  // Every handler gets `this` as its data, which is what lets `Close` remove them all with
  // `g_signal_handlers_disconnect_by_data`.
  GObject* v = G_OBJECT(view_);
  g_signal_connect(v, "decide-policy", G_CALLBACK(&OnDecidePolicy), this);
  g_signal_connect(v, "load-changed", G_CALLBACK(&OnLoadChanged), this);
  g_signal_connect(v, "load-failed", G_CALLBACK(&OnLoadFailed), this);
  g_signal_connect(v, "notify::uri", G_CALLBACK(&OnUriChanged), this);
  g_signal_connect(v, "notify::title", G_CALLBACK(&OnTitleChanged), this);
  g_signal_connect(v, "notify::zoom-level", G_CALLBACK(&OnZoomChanged), this);
  g_signal_connect(webkit_web_view_get_back_forward_list(view_), "changed",
                   G_CALLBACK(&OnHistoryChanged), this);
  g_signal_connect(v, "create", G_CALLBACK(&OnCreate), this);
  g_signal_connect(v, "permission-request", G_CALLBACK(&OnPermissionRequest), this);
  g_signal_connect(v, "script-dialog", G_CALLBACK(&OnScriptDialog), this);
  g_signal_connect(v, "context-menu", G_CALLBACK(&OnContextMenu), this);
  g_signal_connect(v, "web-process-terminated", G_CALLBACK(&OnProcessTerminated), this);
  g_signal_connect(v, "enter-fullscreen", G_CALLBACK(&OnEnterFullscreen), this);
  g_signal_connect(v, "leave-fullscreen", G_CALLBACK(&OnLeaveFullscreen), this);
  g_signal_connect(v, "close", G_CALLBACK(&OnClose), this);
  g_signal_connect(v, "user-message-received", G_CALLBACK(&OnUserMessage), this);
  // Key press and release share `OnKey`; `HandleKey` tells them apart by event type.
  g_signal_connect(v, "key-press-event", G_CALLBACK(&OnKey), this);
  g_signal_connect(v, "key-release-event", G_CALLBACK(&OnKey), this);
  g_signal_connect(v, "scroll-event", G_CALLBACK(&OnScroll), this);
  g_signal_connect(v, "focus-in-event", G_CALLBACK(&OnFocusIn), this);
  g_signal_connect(v, "focus-out-event", G_CALLBACK(&OnFocusOut), this);
  g_signal_connect(v, "hierarchy-changed", G_CALLBACK(&OnHierarchyChanged), this);
  // The parent went away with the view inside it.
  g_signal_connect(v, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     // The reference stops the host from being released while `Close` tears down
                     // the view it is running from.
                     ComPtr<WebViewHost> keep(static_cast<WebViewHost*>(self));
                     keep->Close();
                   }),
                   this);
}

// ---- scheme requests ----

void WebViewHost::HandleSchemeRequest(WebKitURISchemeRequest* request) {
  // Handlers raised below may drop the last outside reference; this keeps the host alive until the
  // response is finished.
  ComPtr<WebViewHost> keep(this);
  const std::string engineUri = webkit_uri_scheme_request_get_uri(request);
  // `RaiseNavigationStarting` sets `cancelledUri_` when a handler cancelled an application
  // document. The match is used up once, and failing the request as cancelled maps to
  // `OperationCanceled`, so no error page follows.
  if (!cancelledUri_.empty() && engineUri == cancelledUri_) {
    cancelledUri_.clear();
    GError* error =
        g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, "Cancelled");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The document of the current top-level navigation is `Document`; any other request to the same
  // scheme gets a context guessed from its uri.
  const WebResourceContext context = engineUri == pendingNavigationUri_
                                         ? WebResourceContext::Document
                                         : GuessResourceContext(engineUri);
  // WebKit may report no method, in which case `GET` is assumed.
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  ComPtr<WebResourceResponse> response =
      AnswerAppRequest(engineUri, context, method ? method : "GET",
                       HeadersFromSoup(webkit_uri_scheme_request_get_http_headers(request)), body);
  // Released only after `AnswerAppRequest` has read the whole body into the request.
  if (body) g_object_unref(body);

  // No handler, no matching filter, or no response set by a handler all end as 404 Not Found with
  // an empty body.
  int status = 404;
  std::string reason = "Not Found";
  std::vector<std::pair<std::string, std::string>> headers;
  if (response) {
    status = response->status();
    reason = response->reason();
    headers = response->headers().items();
  }
  // -1 tells WebKit the length is unknown; `ResponseBodyStream` may replace it with the real size.
  gint64 length = -1;
  GInputStream* stream =
      ResponseBodyStream(response ? response->content() : nullptr,
                         webkit_uri_scheme_request_get_web_view(request), &length);
  WebKitURISchemeResponse* out = webkit_uri_scheme_response_new(stream, length);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(out, static_cast<guint>(status), reason.c_str());
  SoupMessageHeaders* soup = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  bool hasOrigin = false;
  // Each header is passed on as is; a Content-Type header also sets the response's content type,
  // and an existing Access-Control-Allow-Origin stops the default one below from being added.
  for (const auto& [name, value] : headers) {
    if (HeaderNameEquals(name, "Content-Type"))
      webkit_uri_scheme_response_set_content_type(out, value.c_str());
    if (HeaderNameEquals(name, "Access-Control-Allow-Origin")) hasOrigin = true;
    soup_message_headers_append(soup, name.c_str(), value.c_str());
  }
  // Fetch and module scripts of the application's own origin need this to read the body.
  if (!hasOrigin) soup_message_headers_append(soup, "Access-Control-Allow-Origin", kAppOrigin);
  webkit_uri_scheme_response_set_http_headers(out, soup);
  // Finishing hands the response to WebKit, so the local reference is dropped right after.
  webkit_uri_scheme_request_finish_with_response(request, out);
  g_object_unref(out);
}

ComPtr<WebResourceResponse> WebViewHost::AnswerAppRequest(const std::string& engineUri,
                                                          WebResourceContext context,
                                                          const std::string& method,
                                                          ComPtr<HttpHeaders> headers,
                                                          GInputStream* body) {
  // Null means the request is not answered here: non-application uris, no subscribed handler, or a
  // uri and context that no filter added with `AddWebResourceRequestedFilter` matches.
  if (!IsAppUri(engineUri) || webResourceRequested_.empty()) return {};
  const std::string publicUri = ToPublicUri(engineUri);
  if (!FiltersMatch(filters_, publicUri, context)) return {};
  // Handlers see the public form of the uri, never the engine's own scheme form.
  auto req = MakeCom<WebResourceRequest>(publicUri, method, std::move(headers), ReadAll(body));
  auto args = MakeCom<WebResourceRequestedArgs>(req, context);
  webResourceRequested_.Raise(static_cast<ICoreWebView2*>(this), args.get());
  return args->response;
}

// ---- navigation events ----

void WebViewHost::RaiseNavigationCompleted(bool success, WebErrorStatus status) {
  // Uses the `navigationId_` that `RaiseNavigationStarting` set, so both events of one navigation
  // carry the same id.
  auto args = MakeCom<NavigationCompletedArgs>(success, status, navigationId_);
  navigationCompleted_.Raise(static_cast<ICoreWebView2*>(this), args.get());
}

gboolean WebViewHost::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  // Response decisions are left to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = webkit_uri_request_get_uri(request);
  const bool user = webkit_navigation_action_is_user_gesture(action);

  // Links with a target and window.open: let WebKit go on to "create", which raises
  // NewWindowRequested once for both ways of asking.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Using the decision lets WebKit emit "create", where `OnCreate` raises `NewWindowRequested`.
    webkit_policy_decision_use(decision);
    return TRUE;
  }

  // Application documents reached by their file:/// name go to the application scheme.
  if (g_ascii_strncasecmp(uri.c_str(), "file:", 5) == 0) {
    webkit_policy_decision_ignore(decision);
    const std::string target = ToEngineUri(uri);
    // If `ToEngineUri` leaves the file uri unchanged, the navigation is simply ignored and nothing
    // loads.
    if (target != uri) webkit_web_view_load_uri(self->view_, target.c_str());
    return TRUE;
  }

  // Frames and the top document ask alike and WebKit does not say which frame asks:
  // remember what the decision knows; NavigationStarting is raised when the top
  // document's load starts (load-changed), which frames never cause.
  self->decided_.push_back(
      {uri, user, HeadersFromSoup(webkit_uri_request_get_http_headers(request))});
  // At most 16 decisions are kept, oldest dropped first, so decisions from frames cannot grow the
  // list without bound.
  if (self->decided_.size() > 16) self->decided_.erase(self->decided_.begin());
  webkit_policy_decision_use(decision);
  return TRUE;
}

// Called from `OnLoadChanged` for a started load and for each redirect.
void WebViewHost::RaiseNavigationStarting(bool redirected) {
  // At this point the view's uri property still names the previous document: the
  // decision just taken for the top document names the new one.
  std::string uri;
  bool user = false;
  ComPtr<HttpHeaders> headers;
  // The newest decision belongs to the load that has just started; without one, the view's current
  // uri is the only name available.
  if (!decided_.empty()) {
    uri = decided_.back().uri;
    user = decided_.back().user;
    headers = decided_.back().headers;
  } else if (const char* current = webkit_web_view_get_uri(view_)) {
    uri = current;
  }
  // Cleared so that later frame decisions start a fresh list and none is taken for the next
  // top-level load.
  decided_.clear();
  if (!headers) headers = MakeCom<HttpHeaders>();
  // Redirects keep the id of the navigation they belong to: a load started at id 4 moves to 5, and
  // its redirect still reports 5.
  if (!redirected) ++navigationId_;
  // Kept in engine form so that `HandleSchemeRequest` can recognise this document's request and
  // give it `Document` context.
  pendingNavigationUri_ = uri;
  auto args =
      MakeCom<NavigationStartingArgs>(ToPublicUri(uri), user, redirected, headers, navigationId_);
  navigationStarting_.Raise(static_cast<ICoreWebView2*>(this), args.get());
  // Cancelling: the document's own request is refused as cancelled (the load has
  // already begun), so load-failed and NavigationCompleted follow and the page stays.
  if (args->cancel && !closed()) {
    cancelledUri_ = uri;
    // Application documents are refused through `cancelledUri_` when their scheme request arrives;
    // any other load is stopped here directly.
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
      // `ContentLoading` carries the current navigation id, and flags the error page's commit.
      auto args = MakeCom<ContentLoadingArgs>(self->inErrorPage_, self->navigationId_);
      self->contentLoading_.Raise(static_cast<ICoreWebView2*>(self), args.get());
      break;
    }
    case WEBKIT_LOAD_FINISHED:
      // For a failed load, the first finish raises `NavigationCompleted` with the mapped error;
      // the error page's later finish is swallowed here. A cancelled load gets no error page, so
      // its finish reports `OperationCanceled`.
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
  // Recorded for the `WEBKIT_LOAD_FINISHED` that follows, where `NavigationCompleted` reports it.
  self->loadFailed_ = true;
  self->loadError_ = MapLoadError(error);
  // Cancelled loads keep the page as it is and get no error page.
  if (self->loadError_ == WebErrorStatus::OperationCanceled) return TRUE;
  self->errorPagePending_ = true;
  // Returning FALSE lets WebKit show its own error page, whose load is then absorbed through
  // `errorPagePending_`.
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
  // Raised for every change of the view's uri; it counts as a new document only while a load is in
  // progress.
  auto args = MakeCom<SourceChangedArgs>(self->loading_);
  self->sourceChanged_.Raise(static_cast<ICoreWebView2*>(self), args.get());
}

void WebViewHost::OnTitleChanged(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->documentTitleChanged_.Raise(static_cast<ICoreWebView2*>(self), nullptr);
}

void WebViewHost::OnZoomChanged(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  // Zoom belongs to the controller, so the sender is the controller interface rather than the web
  // view.
  self->zoomFactorChanged_.Raise(static_cast<ICoreWebView2Controller*>(self), nullptr);
}

void WebViewHost::OnHistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                   gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->historyChanged_.Raise(static_cast<ICoreWebView2*>(self), nullptr);
}

// The engine does not say which document asks for a window. The application's own
// documents note theirs first (window.open, links and forms with a target); a window
// for an application page nobody of them noted was asked for by another document
// (remote, data:, sandboxed) and is refused.
bool WebViewHost::TakeOpeningNote(const std::string& publicUri) {
  // Notes older than ten seconds (10'000'000 microseconds of monotonic time) are dropped before
  // any match.
  const gint64 now = g_get_monotonic_time();
  std::erase_if(openingNotes_, [&](const OpeningNote& n) { return now - n.time > 10'000'000; });
  // Query and fragment are ignored, so a request for ".../page.html?x=1#top" matches a note for
  // ".../page.html"; the matching note is removed, so one note allows one window.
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
  // A missing uri is treated as empty, which is not an application uri and so still reaches the
  // handlers.
  const std::string uri = requested ? requested : "";
  const bool user = webkit_navigation_action_is_user_gesture(action);
  // An application page without a matching note is refused before any handler hears of it.
  if (IsAppUri(uri) && !self->TakeOpeningNote(ToPublicUri(uri))) return nullptr;
  auto args = MakeCom<NewWindowRequestedArgs>(ToPublicUri(uri), user);
  self->newWindowRequested_.Raise(static_cast<ICoreWebView2*>(self), args.get());
  if (!args->handled && user && !IsAppUri(uri)) {
    // No second engine window here: ordinary web links open in the user's browser.
    const char* scheme = g_uri_peek_scheme(uri.c_str());
    // Only http, https and mailto reach the desktop's default handler; any other scheme of an
    // unhandled request is dropped.
    const bool web = scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https") ||
                                g_str_equal(scheme, "mailto"));
    if (web) g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
  }
  return nullptr;  // the engine never opens a window of its own
}

// ---- page requests ----

gboolean WebViewHost::OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request,
                                          gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  PermissionKind kind = PermissionKind::UnknownPermission;
  // A media request that includes video is reported as `Camera`, even when audio is requested too;
  // only audio-only requests report `Microphone`.
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    kind = webkit_user_media_permission_is_for_video_device(
               WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request))
               ? PermissionKind::Camera
               : PermissionKind::Microphone;
  } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    kind = PermissionKind::Geolocation;
  } else if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    kind = PermissionKind::Notifications;
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    kind = PermissionKind::ClipboardRead;
  }
  // The origin is the view's top-level uri, not that of the frame that asked.
  const char* current = webkit_web_view_get_uri(self->view_);
  const std::string origin = current ? current : "";
  auto args = MakeCom<PermissionRequestedArgs>(ToPublicUri(origin), kind);
  self->permissionRequested_.Raise(static_cast<ICoreWebView2*>(self), args.get());
  // A handler's `Deny` is honoured for every page.
  if (args->state == PermissionState::Deny) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  // Only the application's own pages can be granted anything by the host.
  if (args->state == PermissionState::Allow && IsAppUri(origin)) {
    webkit_permission_request_allow(request);
    return TRUE;
  }
  // `Default`, or `Allow` for a page outside the application, leaves the request to WebKit's own
  // handling.
  return FALSE;
}

gboolean WebViewHost::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  // When default script dialogs are on, WebKit shows its own dialog and no event is raised.
  if (self->settings_->defaultScriptDialogs) return FALSE;
  ComPtr<WebViewHost> keep(self);
  // Any dialog type not listed below, plain alerts included, is reported as `Alert`.
  ScriptDialogKind kind = ScriptDialogKind::Alert;
  std::string defaultText;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      kind = ScriptDialogKind::Confirm;
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      kind = ScriptDialogKind::BeforeUnload;
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: {
      kind = ScriptDialogKind::Prompt;
      const char* d = webkit_script_dialog_prompt_get_default_text(dialog);
      defaultText = d ? d : "";
      break;
    }
    default:
      break;
  }
  const char* current = webkit_web_view_get_uri(self->view_);
  const char* message = webkit_script_dialog_get_message(dialog);
  auto args = MakeCom<ScriptDialogOpeningArgs>(ToPublicUri(current ? current : ""), kind,
                                               message ? message : "", defaultText);
  self->scriptDialogOpening_.Raise(static_cast<ICoreWebView2*>(self), args.get());
  // A `Confirm` or `BeforeUnload` the handlers did not accept is answered as declined. A `Prompt`
  // that was not accepted keeps its text untouched; an alert needs no answer.
  if (kind == ScriptDialogKind::Confirm || kind == ScriptDialogKind::BeforeUnload) {
    webkit_script_dialog_confirm_set_confirmed(dialog, args->accepted);
  } else if (kind == ScriptDialogKind::Prompt && args->accepted) {
    webkit_script_dialog_prompt_set_text(dialog, args->resultText.c_str());
  }
  // TRUE in every case, so WebKit shows no dialog of its own once the event has been raised.
  return TRUE;
}

gboolean WebViewHost::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult*, gpointer data) {
  // TRUE stops the menu from showing when context menus are off.
  return static_cast<WebViewHost*>(data)->settings_->contextMenus ? FALSE : TRUE;
}

void WebViewHost::OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                      gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  // The process id reads 0 until the new web process reports its id again through `kMsgProcessId`.
  self->webProcessId_ = 0;
  auto args = MakeCom<ProcessFailedArgs>(ProcessFailedKind::RenderProcessExited);
  self->processFailed_.Raise(static_cast<ICoreWebView2*>(self), args.get());
}

gboolean WebViewHost::OnEnterFullscreen(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  // `get_ContainsFullScreenElement` reports this flag; FALSE lets WebKit go on with its default
  // fullscreen handling.
  self->fullScreen_ = true;
  self->fullScreenChanged_.Raise(static_cast<ICoreWebView2*>(self), nullptr);
  return FALSE;
}

gboolean WebViewHost::OnLeaveFullscreen(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->fullScreen_ = false;
  self->fullScreenChanged_.Raise(static_cast<ICoreWebView2*>(self), nullptr);
  return FALSE;
}

void WebViewHost::OnClose(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->windowCloseRequested_.Raise(static_cast<ICoreWebView2*>(self), nullptr);
}

gboolean WebViewHost::OnUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  const char* name = webkit_user_message_get_name(message);
  GVariant* params = webkit_user_message_get_parameters(message);
  // A web message carries the frame id, a flag saying whether the frame's origin matches its URL,
  // the frame uri and the JSON text.
  if (g_strcmp0(name, kMsgWebMessage) == 0 && params &&
      g_variant_is_of_type(params, G_VARIANT_TYPE("(tbss)"))) {
    guint64 frameId = 0;
    gboolean speaks = FALSE;
    const char* frameUri = nullptr;
    const char* json = nullptr;
    // With "&s" the strings point into the variant, which outlives this handler's use of them.
    g_variant_get(params, "(tb&s&s)", &frameId, &speaks, &frameUri, &json);
    // With web messages off, the message is still taken (TRUE) but dropped unseen.
    if (self->settings_->webMessage) {
      // A document whose origin is not the one its URL names (sandboxed, data:, or
      // framed by another origin) is no source a host could trust by its URL.
      auto args = MakeCom<WebMessageReceivedArgs>(speaks ? ToPublicUri(frameUri) : "null", json);
      // Replies posted while the handlers run go back to the frame that asked.
      const std::uint64_t outer = std::exchange(self->replyFrame_, frameId);
      self->webMessageReceived_.Raise(static_cast<ICoreWebView2*>(self), args.get());
      self->replyFrame_ = outer;
    }
    return TRUE;
  }
  // Messages for the media server are tried before the remaining names.
  if (self->media_ && self->media_->TakeChannel(message)) return TRUE;
  if (g_strcmp0(name, kMsgOpening) == 0 && params &&
      g_variant_is_of_type(params, G_VARIANT_TYPE("(s)"))) {
    const char* url = nullptr;
    g_variant_get(params, "(&s)", &url);
    // Notes are stored without query and fragment, matching what `TakeOpeningNote` compares; at
    // most 16 are kept, oldest dropped first.
    std::string uri = ToPublicUri(url);
    uri = uri.substr(0, uri.find_first_of("?#"));
    auto& notes = self->openingNotes_;
    notes.push_back({std::move(uri), g_get_monotonic_time()});
    if (notes.size() > 16) notes.erase(notes.begin());
    return TRUE;
  }
  if (g_strcmp0(name, kMsgProcessId) == 0 && params &&
      g_variant_is_of_type(params, G_VARIANT_TYPE("(u)"))) {
    g_variant_get(params, "(u)", &self->webProcessId_);
    return TRUE;
  }
  // Unknown messages are left for WebKit to handle.
  return FALSE;
}

// ---- keyboard, wheel, focus ----

void WebViewHost::ChangeZoom(double factor) {
  // Setting the level emits notify::zoom-level, so `OnZoomChanged` raises `ZoomFactorChanged`.
  if (!closed()) webkit_web_view_set_zoom_level(view_, factor);
}

bool WebViewHost::HandleKey(GdkEventKey* event) {
  const bool up = event->type == GDK_KEY_RELEASE;
  // A key the page left unhandled comes through the view a second time (WebKit hands
  // it back to GTK): it was seen already.
  const SeenKey key{event->time, event->keyval, event->type, event->hardware_keycode};
  if (std::find(seenKeys_.begin(), seenKeys_.end(), key) != seenKeys_.end()) return false;
  // WebKit answers within moments; ten seconds of history is plenty.
  std::erase_if(seenKeys_, [&](const SeenKey& k) { return event->time - k.time > 10000u; });
  seenKeys_.push_back(key);
  // `OnToplevelFocus` compares against this count to raise one focus request per Tab press.
  if (!up && (event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab)) ++tabPresses_;
  const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
  const bool alt = (event->state & GDK_MOD1_MASK) != 0;
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  if (!acceleratorKeyPressed_.empty() && IsAcceleratorKey(event->keyval, ctrl, alt)) {
    // Windows reports keys typed with Alt (and F10) as system keys.
    const bool system = alt || event->keyval == GDK_KEY_F10;
    const KeyEventKind kind = system
                                  ? (up ? KeyEventKind::SystemKeyUp : KeyEventKind::SystemKeyDown)
                                  : (up ? KeyEventKind::KeyUp : KeyEventKind::KeyDown);
    // X keycodes sit 8 above the hardware scan codes, so keycode 38 gives scan code 30; anything
    // below 8 becomes 0.
    const unsigned scan = event->hardware_keycode >= 8 ? event->hardware_keycode - 8u : 0u;
    auto args =
        MakeCom<AcceleratorKeyPressedArgs>(kind, VirtualKeyFromKeyval(event->keyval),
                                           KeyLParam(scan, IsExtendedKey(event->keyval), alt, up),
                                           (shift ? 1u : 0u) | (ctrl ? 2u : 0u) | (alt ? 4u : 0u));
    acceleratorKeyPressed_.Raise(static_cast<ICoreWebView2Controller*>(this), args.get());
    // A handled key is consumed; a host closed by a handler also stops here, before the view is
    // touched.
    if (args->handled || closed()) return true;
  }
  // Zoom shortcuts need Ctrl without Alt, and only on key press.
  if (!up && ctrl && !alt && settings_->zoomControl) {
    switch (event->keyval) {
      case GDK_KEY_plus:
      case GDK_KEY_equal:
      case GDK_KEY_KP_Add:
        ChangeZoom(NextZoomStep(webkit_web_view_get_zoom_level(view_), +1));
        return true;
      case GDK_KEY_minus:
      case GDK_KEY_KP_Subtract:
        ChangeZoom(NextZoomStep(webkit_web_view_get_zoom_level(view_), -1));
        return true;
      case GDK_KEY_0:
      case GDK_KEY_KP_0:
        // Ctrl+0 resets the zoom to 100 %.
        ChangeZoom(1.0);
        return true;
      default:
        break;
    }
  }
  // False lets GTK deliver the key to the page as usual.
  return false;
}

gboolean WebViewHost::OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  // TRUE stops GTK from propagating an event that `HandleKey` consumed.
  return self->HandleKey(event) ? TRUE : FALSE;
}

gboolean WebViewHost::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  // Without Ctrl, or with zoom control off, the event scrolls the page normally.
  if (!(event->state & GDK_CONTROL_MASK) || !self->settings_->zoomControl) return FALSE;
  int direction = 0;
  if (event->direction == GDK_SCROLL_UP) direction = +1;
  if (event->direction == GDK_SCROLL_DOWN) direction = -1;
  // A smooth scroll upwards (negative delta) zooms in, downwards zooms out, and a purely
  // horizontal one does nothing.
  if (event->direction == GDK_SCROLL_SMOOTH)
    direction = event->delta_y < 0 ? +1 : (event->delta_y > 0 ? -1 : 0);
  if (direction != 0)
    self->ChangeZoom(NextZoomStep(webkit_web_view_get_zoom_level(self->view_), direction));
  // TRUE even when no direction resulted, so Ctrl+wheel never scrolls the page while zoom control
  // is on.
  return TRUE;
}

gboolean WebViewHost::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->gotFocus_.Raise(static_cast<ICoreWebView2Controller*>(self), nullptr);
  // FALSE so that GTK and WebKit still handle the focus change themselves.
  return FALSE;
}

// When tabbing leaves the last (or first) element of the page, WebKit hands the focus
// back to the window with gtk_widget_child_focus(), which emits "focus" on the
// toplevel while the view still has the focus: that is the request to move focus.
void WebViewHost::OnHierarchyChanged(GtkWidget* widget, GtkWidget*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  // Until the view sits in a real window, `gtk_widget_get_toplevel` returns some ancestor, which
  // is treated as no toplevel at all.
  if (!gtk_widget_is_toplevel(toplevel)) toplevel = nullptr;
  if (toplevel == self->toplevel_) return;
  if (self->toplevel_ && self->toplevelFocusHandler_) {
    g_signal_handler_disconnect(self->toplevel_, self->toplevelFocusHandler_);
  }
  self->toplevelFocusHandler_ = 0;
  self->toplevel_ = toplevel;
  // Only one focus handler is kept, on the current toplevel; `Close` disconnects it too.
  if (toplevel)
    self->toplevelFocusHandler_ =
        g_signal_connect(toplevel, "focus", G_CALLBACK(&OnToplevelFocus), self);
}

gboolean WebViewHost::OnToplevelFocus(GtkWidget* toplevel, GtkDirectionType direction,
                                      gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  // Only Tab traversal out of the view counts; arrow moves, other widgets or a closed host leave
  // the signal to GTK.
  if (self->closed() || !GTK_IS_WINDOW(toplevel)) return FALSE;
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
  if (gtk_window_get_focus(GTK_WINDOW(toplevel)) != GTK_WIDGET(self->view_)) return FALSE;
  // WebKit gives the focus away, and the Tab it left unhandled reaches the window's own
  // focus search too: one request per Tab press.
  if (self->tabPresses_ == self->moveFocusTabPress_ && self->moveFocusTabPress_ != 0) return FALSE;
  self->moveFocusTabPress_ = self->tabPresses_ == 0 ? ~0ull : self->tabPresses_;
  ComPtr<WebViewHost> keep(self);
  auto args = MakeCom<MoveFocusRequestedArgs>(
      direction == GTK_DIR_TAB_FORWARD ? MoveFocusReason::Next : MoveFocusReason::Previous);
  self->moveFocusRequested_.Raise(static_cast<ICoreWebView2Controller*>(self), args.get());
  // TRUE keeps GTK from moving focus on by itself once a handler has placed it.
  return args->handled ? TRUE : FALSE;
}

gboolean WebViewHost::OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* self = static_cast<WebViewHost*>(data);
  ComPtr<WebViewHost> keep(self);
  self->lostFocus_.Raise(static_cast<ICoreWebView2Controller*>(self), nullptr);
  return FALSE;
}

// ---- controller ----

HRESULT WebViewHost::get_CoreWebView2(ICoreWebView2** webView) {
  if (!webView) return E_POINTER;
  *webView = nullptr;
  if (closed()) return E_INVALID_STATE;
  // The caller owns the returned reference.
  AddRef();
  *webView = static_cast<ICoreWebView2*>(this);
  return S_OK;
}

HRESULT WebViewHost::get_Bounds(RECT* bounds) {
  // Works on a closed host too, returning the last bounds set.
  return Out(bounds, bounds_);
}

HRESULT WebViewHost::put_Bounds(RECT bounds) {
  if (closed()) return E_INVALID_STATE;
  bounds_ = bounds;
  boundsSet_ = true;
  GtkWidget* w = GTK_WIDGET(view_);
  if (GTK_IS_LAYOUT(parent_)) {
    // In GtkLayout and GtkFixed the view is moved to the bounds' position and then sized by
    // `AllocateBounds`.
    gtk_layout_move(GTK_LAYOUT(parent_), w, bounds.left, bounds.top);
  } else if (GTK_IS_FIXED(parent_)) {
    gtk_fixed_move(GTK_FIXED(parent_), w, bounds.left, bounds.top);
  } else {
    // Other containers take only a size request: the position is left to the container, and a
    // negative width or height becomes 0.
    gtk_widget_set_size_request(w, std::max(0, bounds.right - bounds.left),
                                std::max(0, bounds.bottom - bounds.top));
    return S_OK;
  }
  AllocateBounds();
  return S_OK;
}

// GtkLayout and GtkFixed give a child its natural size, which for the view is the
// size it had before: allocate the bounds directly, now and after every allocation
// of the parent.
void WebViewHost::AllocateBounds() {
  // Nothing is done until bounds have been set and the parent is realized; the size-allocate
  // handler applies them later.
  if (closed() || !boundsSet_ || !gtk_widget_get_realized(parent_)) return;
  // Width and height are at least 1, so empty bounds of {0,0,0,0} still give a 1x1 allocation.
  GtkAllocation a{bounds_.left, bounds_.top, std::max(1, bounds_.right - bounds_.left),
                  std::max(1, bounds_.bottom - bounds_.top)};
  // A parent without its own window takes allocations in its ancestor's coordinates, so the
  // parent's offset is added.
  if (!gtk_widget_get_has_window(parent_)) {
    GtkAllocation p;
    gtk_widget_get_allocation(parent_, &p);
    a.x += p.x;
    a.y += p.y;
  }
  gtk_widget_size_allocate(GTK_WIDGET(view_), &a);
}

HRESULT WebViewHost::get_IsVisible(bool* visible) {
  if (!visible) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  *visible = gtk_widget_get_visible(GTK_WIDGET(view_));
  return S_OK;
}

// Hiding a widget takes its window's focus away for good; a browser that is hidden only
// stops drawing, so the view gets the focus back when it is shown, unless the window
// has given it to something else in the meantime.
HRESULT WebViewHost::put_IsVisible(bool visible) {
  if (closed()) return E_INVALID_STATE;
  GtkWidget* view = GTK_WIDGET(view_);
  // Unchanged visibility returns at once, so `focusedWhenHidden_` is not overwritten by a second
  // hide.
  if (visible == static_cast<bool>(gtk_widget_get_visible(view))) return S_OK;
  GtkWidget* toplevel = gtk_widget_get_toplevel(view);
  GtkWindow* window = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  if (!visible) {
    focusedWhenHidden_ = window && gtk_window_get_focus(window) == view;
    gtk_widget_hide(view);
    return S_OK;
  }
  gtk_widget_show(view);
  if (std::exchange(focusedWhenHidden_, false) && window && !gtk_window_get_focus(window))
    gtk_widget_grab_focus(view);
  return S_OK;
}

HRESULT WebViewHost::get_ZoomFactor(double* factor) {
  if (!factor) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  *factor = webkit_web_view_get_zoom_level(view_);
  return S_OK;
}

HRESULT WebViewHost::put_ZoomFactor(double factor) {
  if (closed()) return E_INVALID_STATE;
  // The negated test rejects NaN as well as zero and below; 100 is the largest factor accepted.
  if (!(factor > 0.0) || factor > 100.0) return E_INVALIDARG;
  webkit_web_view_set_zoom_level(view_, factor);
  return S_OK;
}

HRESULT WebViewHost::MoveFocus(MoveFocusReason reason) {
  if (closed()) return E_INVALID_STATE;
  if (reason != MoveFocusReason::Programmatic && reason != MoveFocusReason::Next &&
      reason != MoveFocusReason::Previous) {
    return E_INVALIDARG;
  }
  // All three reasons just give the view keyboard focus.
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return S_OK;
}

HRESULT WebViewHost::get_ParentWindow(GtkWidget** parent) {
  return Out(parent, parent_);
}

HRESULT WebViewHost::NotifyParentWindowPositionChanged() {
  // There is no position to pass on here; the call only reports whether the host is still open.
  return closed() ? E_INVALID_STATE : S_OK;
}

// ---- web view ----

HRESULT WebViewHost::get_Settings(ICoreWebView2Settings** settings) {
  if (!settings) return E_POINTER;
  // Unlike most getters, this works after `Close`; the settings object was detached then.
  settings_->AddRef();
  *settings = settings_.get();
  return S_OK;
}

HRESULT WebViewHost::get_Source(std::string* uri) {
  if (!uri) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  const char* current = webkit_web_view_get_uri(view_);
  *uri = current && *current ? ToPublicUri(current) : "about:blank";
  return S_OK;
}

HRESULT WebViewHost::Navigate(const std::string& uri) {
  if (closed()) return E_INVALID_STATE;
  const std::string target = ToEngineUri(uri);
  // After mapping, a target with no scheme, such as a bare "example", is refused.
  if (!g_uri_peek_scheme(target.c_str())) return E_INVALIDARG;
  webkit_web_view_load_uri(view_, target.c_str());
  return S_OK;
}

HRESULT WebViewHost::NavigateToString(const std::string& htmlContent) {
  if (closed()) return E_INVALID_STATE;
  // No base uri is given for the document.
  webkit_web_view_load_html(view_, htmlContent.c_str(), nullptr);
  return S_OK;
}

HRESULT WebViewHost::GoBack() {
  if (closed()) return E_INVALID_STATE;
  webkit_web_view_go_back(view_);
  return S_OK;
}

HRESULT WebViewHost::GoForward() {
  if (closed()) return E_INVALID_STATE;
  webkit_web_view_go_forward(view_);
  return S_OK;
}

HRESULT WebViewHost::Reload() {
  if (closed()) return E_INVALID_STATE;
  webkit_web_view_reload(view_);
  return S_OK;
}

HRESULT WebViewHost::Stop() {
  if (closed()) return E_INVALID_STATE;
  webkit_web_view_stop_loading(view_);
  return S_OK;
}

HRESULT WebViewHost::get_CanGoBack(bool* v) {
  if (!v) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  *v = webkit_web_view_can_go_back(view_);
  return S_OK;
}

HRESULT WebViewHost::get_CanGoForward(bool* v) {
  if (!v) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  *v = webkit_web_view_can_go_forward(view_);
  return S_OK;
}

HRESULT WebViewHost::get_DocumentTitle(std::string* title) {
  if (!title) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  const char* t = webkit_web_view_get_title(view_);
  *title = t ? t : "";
  return S_OK;
}

HRESULT WebViewHost::get_BrowserProcessId(std::uint32_t* pid) {
  if (!pid) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  *pid = webProcessId_;
  return S_OK;
}

HRESULT WebViewHost::get_ContainsFullScreenElement(bool* contains) {
  if (!contains) return E_POINTER;
  if (closed()) return E_INVALID_STATE;
  *contains = fullScreen_;
  return S_OK;
}

HRESULT WebViewHost::ExecuteScript(const std::string& javaScript,
                                   ExecuteScriptCompletedHandler handler) {
  if (closed()) return E_INVALID_STATE;
  struct Call {
    ComPtr<WebViewHost> host;
    ExecuteScriptCompletedHandler handler;
  };
  // The heap call holds a reference to the host until the completion callback runs, and
  // `unique_ptr` frees it there.
  auto* call = new Call{ComPtr<WebViewHost>(this), std::move(handler)};
  webkit_web_view_evaluate_javascript(
      view_, javaScript.c_str(), static_cast<gssize>(javaScript.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> c(static_cast<Call*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        HRESULT hr = S_OK;
        // The result stays "null" when the value cannot be turned into JSON.
        std::string json = "null";
        if (value) {
          if (gchar* text = jsc_value_to_json(value, 0)) {
            json = text;
            g_free(text);
          }
          g_object_unref(value);
        } else {
          // A script that throws completes with null, as the page saw no result.
          if (!(error && error->domain == WEBKIT_JAVASCRIPT_ERROR)) hr = E_FAIL;
        }
        if (error) g_error_free(error);
        // The handler, if given, is called once whatever the outcome.
        if (c->handler) c->handler(hr, json);
      },
      call);
  return S_OK;
}

HRESULT WebViewHost::AddScriptToExecuteOnDocumentCreated(
    const std::string& javaScript, AddScriptToExecuteOnDocumentCreatedCompletedHandler handler) {
  if (closed()) return E_INVALID_STATE;
  // Scripts run at document start in every frame, including frames loaded after the script was
  // added.
  WebKitUserScript* script =
      webkit_user_script_new(javaScript.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contentManager_, script);
  // Ids are decimal counters starting at "1"; `scripts_` keeps the reference from
  // `webkit_user_script_new` until the script is removed.
  const std::string id = std::to_string(++scriptCounter_);
  scripts_[id] = script;
  if (handler) {
    // The id is delivered from the main loop after this call returns, never from inside it.
    Later([handler = std::move(handler), id, keep = ComPtr<WebViewHost>(this)] {
      handler(S_OK, id);
    });
  }
  return S_OK;
}

HRESULT WebViewHost::RemoveScriptToExecuteOnDocumentCreated(const std::string& id) {
  auto it = scripts_.find(id);
  // An unknown or already-removed id gives `E_INVALIDARG`.
  if (it == scripts_.end()) return E_INVALIDARG;
  webkit_user_content_manager_remove_script(contentManager_, it->second);
  webkit_user_script_unref(it->second);
  scripts_.erase(it);
  return S_OK;
}

HRESULT WebViewHost::PostWebMessageAsJson(const std::string& webMessageAsJson) {
  if (closed()) return E_INVALID_STATE;
  // Invalid JSON is refused before the web-message setting is checked, so the caller hears of it
  // even when messages are off.
  if (!nlohmann::json::accept(webMessageAsJson)) return E_INVALIDARG;
  // With web messages off, posting succeeds but nothing is sent.
  if (!settings_->webMessage) return S_OK;
  webkit_web_view_send_message_to_page(
      view_,
      webkit_user_message_new(kMsgPost, g_variant_new("(ts)", static_cast<guint64>(replyFrame_),
                                                      webMessageAsJson.c_str())),
      nullptr, nullptr, nullptr);
  return S_OK;
}

HRESULT WebViewHost::PostWebMessageAsString(const std::string& webMessageAsString) {
  // The text is encoded as a JSON string, so a"b becomes "a\"b"; invalid UTF-8 is replaced instead
  // of throwing.
  const std::string json = nlohmann::json(webMessageAsString)
                               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return PostWebMessageAsJson(json);
}

HRESULT WebViewHost::AddWebResourceRequestedFilter(const std::string& uri,
                                                   WebResourceContext context) {
  if (uri.empty()) return E_INVALIDARG;
  // Contexts below 0 or beyond `Other` are refused.
  if (static_cast<int>(context) < 0 ||
      static_cast<int>(context) > static_cast<int>(WebResourceContext::Other)) {
    return E_INVALIDARG;
  }
  // Duplicates are kept: the same pattern and context added twice must be removed twice.
  filters_.push_back({uri, context});
  return S_OK;
}

HRESULT WebViewHost::RemoveWebResourceRequestedFilter(const std::string& uri,
                                                      WebResourceContext context) {
  // Only the first exact match of pattern and context is removed.
  auto it = std::find_if(filters_.begin(), filters_.end(), [&](const ResourceFilter& f) {
    return f.pattern == uri && f.context == context;
  });
  if (it == filters_.end()) return E_INVALIDARG;
  filters_.erase(it);
  return S_OK;
}

HRESULT WebViewHost::CapturePreview(CapturePreviewImageFormat format, ICoreWebView2Stream* stream,
                                    CapturePreviewCompletedHandler handler) {
  if (!stream) return E_POINTER;
  // The argument checks come before the closed check, so a null stream gives `E_POINTER` even on a
  // closed host.
  if (format != CapturePreviewImageFormat::Png && format != CapturePreviewImageFormat::Jpeg)
    return E_INVALIDARG;
  if (closed()) return E_INVALID_STATE;
  struct Call {
    ComPtr<WebViewHost> host;
    ComPtr<ICoreWebView2Stream> stream;
    CapturePreviewImageFormat format;
    CapturePreviewCompletedHandler handler;
  };
  // The call keeps the host and the stream alive until the snapshot completes.
  auto* call = new Call{ComPtr<WebViewHost>(this), ComPtr<ICoreWebView2Stream>(stream), format,
                        std::move(handler)};
  // Only the visible region of the view is captured.
  webkit_web_view_get_snapshot(
      view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> c(static_cast<Call*>(data));
        // Stays `E_FAIL` if the snapshot, the pixbuf or the encoding fails; otherwise it is the
        // stream's `Write` result.
        HRESULT hr = E_FAIL;
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (surface) {
          const int w = cairo_image_surface_get_width(surface);
          const int h = cairo_image_surface_get_height(surface);
          GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, w, h);
          gchar* buffer = nullptr;
          gsize size = 0;
          const bool png = c->format == CapturePreviewImageFormat::Png;
          if (pixbuf &&
              (png ? gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr)
                   : gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality",
                                               "90", nullptr))) {
            hr = c->stream->Write(buffer, size);
            g_free(buffer);
          }
          if (pixbuf) g_object_unref(pixbuf);
          cairo_surface_destroy(surface);
        }
        // The handler, if given, is called once with the final result.
        if (c->handler) c->handler(hr);
      },
      call);
  return S_OK;
}

HRESULT WebViewHost::GetDevToolsProtocolEventReceiver(
    const std::string&, ICoreWebView2DevToolsProtocolEventReceiver** receiver) {
  // The out pointer is nulled so the caller never reads an uninitialised receiver.
  if (receiver) *receiver = nullptr;
  return E_NOT_SUPPORTED;
}

}  // namespace kru::engine
