// Internal classes of the engine loader library (WebKitGTK side).
#pragma once

#include <webkit2/webkit2.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/engine_core.h"
#include "platform/engine/event_list.h"
#include "platform/engine/webview2.h"
#include "shared/bridge/channel_frames.h"

namespace kru::engine {

// Names of the messages between the view and the web-process side.
// page -> view: (tbss) frame id, whether the frame's document speaks for its URI, URI, JSON
inline constexpr const char* kMsgWebMessage = "kru.webmessage";
inline constexpr const char* kMsgProcessId = "kru.pid";  // page -> view: (u) pid
// view -> page: (ts) frame id (0: the top document), JSON
inline constexpr const char* kMsgPost = "kru.post";
// page -> view: (s) URL an application document is about to open a window for
inline constexpr const char* kMsgOpening = "kru.opening";
// page -> view: (b) the user pressed a key or button in a document; true when that document
// is a frame of another origin than the application's (not the top document)
inline constexpr const char* kMsgInput = "kru.input";
// page -> view: no parameters, one descriptor: the view's end of the page's direct bridge
// channel (bridge_channel_server.h)
inline constexpr const char* kMsgBridgeChannel = "kru.bridge.channel";

class HttpHeaders final : public RefCounted<ICoreWebView2HttpHeaders> {
 public:
  HttpHeaders() = default;
  explicit HttpHeaders(std::vector<std::pair<std::string, std::string>> items)
      : items_(std::move(items)) {}
  HRESULT GetHeader(const std::string& name, std::string* value) override;
  HRESULT Contains(const std::string& name, bool* contains) override;
  HRESULT SetHeader(const std::string& name, const std::string& value) override;
  HRESULT RemoveHeader(const std::string& name) override;
  HRESULT GetAll(std::vector<std::pair<std::string, std::string>>* headers) override;
  const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

class WebResourceResponse final : public RefCounted<ICoreWebView2WebResourceResponse> {
 public:
  WebResourceResponse(ComPtr<ICoreWebView2Stream> content, int status, std::string reason,
                      ComPtr<HttpHeaders> headers)
      : content_(std::move(content)),
        status_(status),
        reason_(std::move(reason)),
        headers_(std::move(headers)) {}
  HRESULT get_StatusCode(int* status) override;
  HRESULT put_StatusCode(int status) override;
  HRESULT get_ReasonPhrase(std::string* reason) override;
  HRESULT put_ReasonPhrase(const std::string& reason) override;
  HRESULT get_Headers(ICoreWebView2HttpHeaders** headers) override;
  HRESULT get_Content(ICoreWebView2Stream** content) override;
  HRESULT put_Content(ICoreWebView2Stream* content) override;

  int status() const { return status_; }
  const std::string& reason() const { return reason_; }
  HttpHeaders& headers() { return *headers_; }
  ICoreWebView2Stream* content() const { return content_.get(); }

 private:
  ComPtr<ICoreWebView2Stream> content_;
  int status_;
  std::string reason_;
  ComPtr<HttpHeaders> headers_;
};

class WebViewHost;

class Environment final : public RefCounted<ICoreWebView2Environment> {
 public:
  // Creates the engine context; on failure returns null and sets *hr.
  static ComPtr<Environment> Create(const std::string& userDataFolder, const BrowserArguments& args,
                                    HRESULT* hr);
  HRESULT CreateCoreWebView2Controller(NativeParent parent,
                                       CreateControllerCompletedHandler handler) override;
  HRESULT CreateWebResourceResponse(std::vector<std::uint8_t> content, int statusCode,
                                    const std::string& reasonPhrase, const std::string& headers,
                                    ICoreWebView2WebResourceResponse** response) override;
  HRESULT get_BrowserVersionString(std::string* version) override;
  HRESULT get_UserDataFolder(std::string* folder) override;

  WebKitWebContext* context() const { return context_; }
  const BrowserArguments& arguments() const { return args_; }
  // Path prefix that lets the application's documents read web responses without CORS
  // headers: "/kru-cors-<secret of this environment>".
  const std::string& corsPath() const { return corsPath_; }
  // Path of the application scheme to which the application's documents post requests too
  // large for the message channel: "/kru-bridge-<secret of this environment>"; empty when
  // there is none.
  const std::string& bridgePath() const { return bridgePath_; }

 private:
  Environment() = default;
  ~Environment() override;
  static void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
  static void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer);

  WebKitWebContext* context_ = nullptr;
  std::string userDataFolder_;
  BrowserArguments args_;
  std::string corsPath_;
  std::string bridgePath_;
};

class Settings;
class MediaStreamServer;
class BridgeChannelServer;

// The controller and the web view of one view: one object, two interfaces.
class WebViewHost final : public RefCounted<ICoreWebView2Controller, ICoreWebView2> {
 public:
  static ComPtr<WebViewHost> Create(Environment* env, GtkWidget* parent, HRESULT* hr);

  // Answers a request of the application scheme (called by the environment).
  void HandleSchemeRequest(WebKitURISchemeRequest* request);
  // Answers a request posted to the environment's bridge path: the body is a web message,
  // the response the messages posted while the handlers ran. False when the request does
  // not name the bridge path.
  bool AnswerBridgeRequest(WebKitURISchemeRequest* request, const std::string& engineUri);
  // Runs a call of the direct channel as a web message of the frame that sent it; returns the
  // messages posted while the handlers ran.
  std::vector<std::string> AnswerChannelCall(TChannelCall& call);
  void ApplySettings();
  // A download of this view began: refused, or left to the host's DownloadStarting.
  void StartDownload(WebKitDownload* download);

  // ICoreWebView2Controller
  HRESULT get_CoreWebView2(ICoreWebView2** webView) override;
  HRESULT get_Bounds(RECT* bounds) override;
  HRESULT put_Bounds(RECT bounds) override;
  HRESULT get_IsVisible(bool* visible) override;
  HRESULT put_IsVisible(bool visible) override;
  HRESULT get_ZoomFactor(double* factor) override;
  HRESULT put_ZoomFactor(double factor) override;
  HRESULT MoveFocus(MoveFocusReason reason) override;
  HRESULT get_ParentWindow(NativeParent* parent) override;
  HRESULT NotifyParentWindowPositionChanged() override;
  HRESULT Close() override;

  // ICoreWebView2
  HRESULT get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT get_Source(std::string* uri) override;
  HRESULT Navigate(const std::string& uri) override;
  HRESULT NavigateToString(const std::string& htmlContent) override;
  HRESULT GoBack() override;
  HRESULT GoForward() override;
  HRESULT Reload() override;
  HRESULT Stop() override;
  HRESULT get_CanGoBack(bool* canGoBack) override;
  HRESULT get_CanGoForward(bool* canGoForward) override;
  HRESULT get_DocumentTitle(std::string* title) override;
  HRESULT get_BrowserProcessId(std::uint32_t* pid) override;
  HRESULT get_ContainsFullScreenElement(bool* contains) override;
  HRESULT ExecuteScript(const std::string& javaScript,
                        ExecuteScriptCompletedHandler handler) override;
  HRESULT AddScriptToExecuteOnDocumentCreated(
      const std::string& javaScript,
      AddScriptToExecuteOnDocumentCreatedCompletedHandler handler) override;
  HRESULT RemoveScriptToExecuteOnDocumentCreated(const std::string& id) override;
  HRESULT PostWebMessageAsJson(const std::string& webMessageAsJson) override;
  HRESULT get_ReplyTarget(std::uint64_t* target) override;
  HRESULT PostWebMessageAsJsonTo(std::uint64_t target,
                                 const std::string& webMessageAsJson) override;
  HRESULT PostWebMessageAsString(const std::string& webMessageAsString) override;
  HRESULT AddWebResourceRequestedFilter(const std::string& uri,
                                        WebResourceContext context) override;
  HRESULT RemoveWebResourceRequestedFilter(const std::string& uri,
                                           WebResourceContext context) override;
  HRESULT CapturePreview(CapturePreviewImageFormat format, ICoreWebView2Stream* stream,
                         CapturePreviewCompletedHandler handler) override;
  HRESULT GetDevToolsProtocolEventReceiver(
      const std::string& eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) override;

#define KRU_EVENT(Name, Handler)                                      \
  HRESULT add_##Name(Handler h, EventRegistrationToken* t) override { \
    return events_.Name.Add(std::move(h), t);                         \
  }                                                                   \
  HRESULT remove_##Name(EventRegistrationToken t) override {          \
    return events_.Name.Remove(t);                                    \
  }
  KRU_WEBVIEW2_EVENTS(KRU_EVENT)
  KRU_CONTROLLER_EVENTS(KRU_EVENT)
#undef KRU_EVENT

 private:
  WebViewHost() = default;
  ~WebViewHost() override;
  bool closed() const {
    return view_ == nullptr;
  }
  void ConnectSignals();
  // The WebResourceRequested answer to a request of the application scheme; null for none.
  ComPtr<WebResourceResponse> AnswerAppRequest(const std::string& engineUri,
                                               WebResourceContext context,
                                               const std::string& method,
                                               ComPtr<HttpHeaders> headers, GInputStream* body);
  void RaiseNavigationStarting(bool redirected);
  void NoteDecision(const std::string& uri, bool user, bool foreignGesture);
  bool DownloadAllowed(const std::string& uri) const;
  void DecideDownloadDestination(WebKitDownload* download, const std::string& suggested);
  // http, https and mailto addresses go to the user's default application; others nowhere.
  static void OpenInUserBrowser(const std::string& uri);
  void AllocateBounds();
  void RaiseNavigationCompleted(bool success, WebErrorStatus status);
  void ChangeZoom(double factor);
  bool HandleKey(GdkEventKey* event);
  // The inspector in a window of its own (F12, ctrl+shift+I), when developer tools are on.
  void ShowInspector();

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                 gpointer);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
  static void OnUriChanged(GObject*, GParamSpec*, gpointer);
  static void OnTitleChanged(GObject*, GParamSpec*, gpointer);
  static void OnZoomChanged(GObject*, GParamSpec*, gpointer);
  static void OnHistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                               gpointer);
  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest*, gpointer);
  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                gpointer);
  static void OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static gboolean OnEnterFullscreen(WebKitWebView*, gpointer);
  static gboolean OnLeaveFullscreen(WebKitWebView*, gpointer);
  static void OnClose(WebKitWebView*, gpointer);
  static gboolean OnUserMessage(WebKitWebView*, WebKitUserMessage*, gpointer);
  static gboolean OnKey(GtkWidget*, GdkEventKey*, gpointer);
  static gboolean OnScroll(GtkWidget*, GdkEventScroll*, gpointer);
  static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer);
  static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer);
  static void OnHierarchyChanged(GtkWidget*, GtkWidget*, gpointer);
  static gboolean OnToplevelFocus(GtkWidget*, GtkDirectionType, gpointer);
  bool SeenBefore(const GdkEventKey* event) const;
  static gint OnKeyBeyondGrab(GtkWidget* grab, GdkEventKey*, gpointer);

  friend class Settings;

  ComPtr<Environment> env_;
  ComPtr<Settings> settings_;
  WebKitWebView* view_ = nullptr;  // owned by the parent widget; we hold an extra reference
  WebKitUserContentManager* contentManager_ = nullptr;
  GtkWidget* parent_ = nullptr;
  RECT bounds_{};
  bool boundsSet_ = false;
  gulong parentAllocateHandler_ = 0;
  GtkWidget* toplevel_ = nullptr;  // window whose "focus" tells that tabbing left the page
  gulong toplevelFocusHandler_ = 0;
  guint keySnooper_ = 0;  // hands the view its own keys while another window holds the grab
  bool keptWhileIconified_ = false;      // asked to hide while its window was minimized
  bool focusedWhenHidden_ = false;       // the view had its window's focus when it was hidden
  std::uint64_t tabPresses_ = 0;         // Tab presses seen by the view
  std::uint64_t moveFocusTabPress_ = 0;  // the press the last MoveFocusRequested answered
  struct SeenKey {
    guint32 time = 0;
    guint keyval = 0;
    GdkEventType type = GDK_NOTHING;
    guint16 code = 0;
    bool operator==(const SeenKey&) const = default;
  };
  std::vector<SeenKey> seenKeys_;  // recent key events, to know WebKit's second delivery
  std::vector<ResourceFilter> filters_;
  std::shared_ptr<MediaStreamServer> media_;     // application media for the media player
  std::shared_ptr<BridgeChannelServer> bridge_;  // the direct channels of the view's pages
  std::map<std::string, WebKitUserScript*> scripts_;
  std::uint64_t scriptCounter_ = 0;
  std::uint64_t navigationId_ = 0;
  struct Decided {
    std::string uri;
    bool user;
    ComPtr<HttpHeaders> headers;
    bool foreignGesture = false;  // asked for during the user's input to a foreign frame
  };
  std::vector<Decided> decided_;      // recent navigation decisions, any frame
  std::string cancelledUri_;          // engine form of a navigation cancelled by its handler
  std::string pendingNavigationUri_;  // engine form of the main-frame navigation in progress
  bool loading_ = false;
  bool loadFailed_ = false;
  bool errorPagePending_ = false;  // a failed load is followed by its error page
  bool inErrorPage_ = false;
  WebErrorStatus loadError_ = WebErrorStatus::Unknown;
  bool fullScreen_ = false;
  bool lastInputForeign_ = false;  // the user's latest input went to a foreign frame
  gint64 lastInputTime_ = 0;       // monotonic, microseconds; 0 before any input
  struct RecentDecision {
    std::string uri;  // engine form
    bool user;
    bool foreignGesture;
    gint64 time;  // monotonic, microseconds
  };
  std::vector<RecentDecision> recentDecisions_;  // for the downloads they may turn into
  std::uint32_t webProcessId_ = 0;
  std::uint64_t replyFrame_ = 0;  // while WebMessageReceived runs: the frame that sent it
  // While a bridge request's handlers run: the messages they post, for its response.
  std::vector<std::string>* replyCapture_ = nullptr;
  struct OpeningNote {
    std::string uri;  // public form, without query and fragment
    gint64 time;      // monotonic, microseconds
  };
  std::vector<OpeningNote> openingNotes_;  // windows the application's documents asked for
  bool TakeOpeningNote(const std::string& publicUri);

  // The handlers of each event of webview2.h's lists, under the event's name.
  struct Events {
#define KRU_EVENT(Name, Handler) EventList<Handler> Name;
    KRU_WEBVIEW2_EVENTS(KRU_EVENT)
    KRU_CONTROLLER_EVENTS(KRU_EVENT)
#undef KRU_EVENT
    void clear() {
#define KRU_EVENT(Name, Handler) Name.clear();
      KRU_WEBVIEW2_EVENTS(KRU_EVENT)
      KRU_CONTROLLER_EVENTS(KRU_EVENT)
#undef KRU_EVENT
    }
  };
  Events events_;
};

// Values survive the view; they are applied to the view while it exists.
class Settings final : public RefCounted<ICoreWebView2Settings> {
 public:
  explicit Settings(WebViewHost* host) : host_(host) {}
  void Detach() { host_ = nullptr; }

#define KRU_SETTING(Name, field)             \
  HRESULT get_##Name(bool* value) override { \
    if (!value) return E_POINTER;            \
    *value = field;                          \
    return S_OK;                             \
  }                                          \
  HRESULT put_##Name(bool value) override {  \
    field = value;                           \
    if (host_) host_->ApplySettings();       \
    return S_OK;                             \
  }
  KRU_SETTING(IsScriptEnabled, script)
  KRU_SETTING(IsWebMessageEnabled, webMessage)
  KRU_SETTING(AreDefaultScriptDialogsEnabled, defaultScriptDialogs)
  KRU_SETTING(IsStatusBarEnabled, statusBar)
  KRU_SETTING(AreDevToolsEnabled, devTools)
  KRU_SETTING(AreDefaultContextMenusEnabled, contextMenus)
  KRU_SETTING(IsZoomControlEnabled, zoomControl)
  KRU_SETTING(IsBuiltInErrorPageEnabled, builtInErrorPage)
#undef KRU_SETTING

  bool script = true;
  bool webMessage = true;
  bool defaultScriptDialogs = true;
  bool statusBar = true;
  bool devTools = true;
  bool contextMenus = true;
  bool zoomControl = true;
  bool builtInErrorPage = true;

 private:
  WebViewHost* host_;
};

// Folder with a .so link to this library, for the web process to load (made once).
std::string WebExtensionDirectory();

}  // namespace kru::engine
