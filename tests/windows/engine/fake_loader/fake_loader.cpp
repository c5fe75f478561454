// A stand-in for Microsoft's WebView2 loader library, built by us over the same interface
// declarations as the backend (platform/win32/engine/webview2_com.h), for testing the
// backend end to end under Wine: the three loader exports, an environment, a controller on a
// parent window and a web view that records what is asked of it and raises the events the
// test asks for through the FakeWebView2_* exports. Completions come later from the thread's
// message loop, as the engine's do.
#include <objbase.h>
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/engine/com_object.h"
#include "platform/win32/engine/webview2_com.h"

namespace {

using namespace kru::win32;
using namespace kru::win32::com;

LPWSTR Copy(std::wstring_view text) {
  auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

::HRESULT GiveText(std::wstring_view text, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = Copy(text);
  return S_OK;
}

// ---- work for later, from the thread's message loop ----

std::deque<std::function<void()>>& LaterWork() {
  static std::deque<std::function<void()>> work;
  return work;
}

void CALLBACK RunLaterWork(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  while (!LaterWork().empty()) {
    auto work = std::move(LaterWork().front());
    LaterWork().pop_front();
    work();
  }
}

void Later(std::function<void()> work) {
  LaterWork().push_back(std::move(work));
  ::SetTimer(nullptr, 0, 0, RunLaterWork);
}

// ---- what the test reads ----

std::map<std::wstring, std::vector<std::wstring>>& Recorded() {
  static std::map<std::wstring, std::vector<std::wstring>> calls;
  return calls;
}

void Record(const wchar_t* method, std::wstring_view argument) {
  Recorded()[method].emplace_back(argument);
}

// ---- the engine's objects ----

class Settings final : public ComObject<ICoreWebView2Settings> {
 public:
#define FAKE_SETTING(Name, Initial)                              \
  ::HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { \
    if (!value) return E_POINTER;                                \
    *value = Name##_;                                            \
    return S_OK;                                                 \
  }                                                              \
  ::HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {  \
    Name##_ = value;                                             \
    Record(L"put_" #Name, value ? L"true" : L"false");           \
    return S_OK;                                                 \
  }                                                              \
                                                                 \
 private:                                                        \
  BOOL Name##_ = Initial;                                        \
                                                                 \
 public:
  FAKE_SETTING(IsScriptEnabled, TRUE)
  FAKE_SETTING(IsWebMessageEnabled, TRUE)
  FAKE_SETTING(AreDefaultScriptDialogsEnabled, TRUE)
  FAKE_SETTING(IsStatusBarEnabled, TRUE)
  FAKE_SETTING(AreDevToolsEnabled, TRUE)
  FAKE_SETTING(AreDefaultContextMenusEnabled, TRUE)
  FAKE_SETTING(AreHostObjectsAllowed, TRUE)
  FAKE_SETTING(IsZoomControlEnabled, TRUE)
  FAKE_SETTING(IsBuiltInErrorPageEnabled, TRUE)
#undef FAKE_SETTING
};

// Response headers: the lines given, in order.
class ResponseHeaders final : public ComObject<ICoreWebView2HttpResponseHeaders> {
 public:
  std::wstring lines;
  ::HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override {
    if (!lines.empty()) lines += L"\r\n";
    lines += std::wstring(name) + L": " + value;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE Contains(LPCWSTR, BOOL*) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR, LPWSTR*) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR,
                                         ICoreWebView2HttpHeadersCollectionIterator**) override {
    return E_NOTIMPL;
  }
  ::HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator**) override {
    return E_NOTIMPL;
  }
};

class Response final : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers)
      : content_(content), status_(status), reason_(reason ? reason : L"") {
    headers_.get()->lines = headers ? headers : L"";
  }
  ::HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    if (!content) return E_POINTER;
    *content = content_.get();
    if (*content) (*content)->AddRef();
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override {
    content_ = ComRef<IStream>(content);
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override {
    if (!headers) return E_POINTER;
    *headers = headers_.get();
    (*headers)->AddRef();
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    if (!status) return E_POINTER;
    *status = status_;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override {
    status_ = status;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
    return GiveText(reason_, reason);
  }
  ::HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override {
    reason_ = reason ? reason : L"";
    return S_OK;
  }
  const std::wstring& headerLines() { return headers_.get()->lines; }

 private:
  ComRef<IStream> content_;
  int status_;
  std::wstring reason_;
  ComRef<ResponseHeaders> headers_ = Adopt(new ResponseHeaders);
};

class Request final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(LPCWSTR uri) : uri_(uri) {}
  ::HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return GiveText(uri_, uri); }
  ::HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    return GiveText(L"GET", method);
  }
  ::HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    if (!content) return E_POINTER;
    *content = nullptr;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    if (headers) *headers = nullptr;
    return E_NOTIMPL;
  }

 private:
  std::wstring uri_;
};

class WebResourceRequestedArgs final
    : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit WebResourceRequestedArgs(LPCWSTR uri)
      : request_(Adopt<ICoreWebView2WebResourceRequest>(new Request(uri))) {}
  Response* response() const { return static_cast<Response*>(response_.get()); }

  ::HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    if (!request) return E_POINTER;
    *request = request_.get();
    (*request)->AddRef();
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    if (!response) return E_POINTER;
    *response = response_.get();
    if (*response) (*response)->AddRef();
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = ComRef<ICoreWebView2WebResourceResponse>(response);
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE GetDeferral(::IUnknown** deferral) override {
    if (deferral) *deferral = nullptr;
    return E_NOTIMPL;
  }
  ::HRESULT STDMETHODCALLTYPE get_ResourceContext(WebResourceContext* context) override {
    if (!context) return E_POINTER;
    *context = 1;  // a document
    return S_OK;
  }

 private:
  ComRef<ICoreWebView2WebResourceRequest> request_;
  ComRef<ICoreWebView2WebResourceResponse> response_;
};

class WebMessageReceivedArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageReceivedArgs(LPCWSTR source, LPCWSTR json) : source_(source), json_(json) {}
  ::HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    return GiveText(source_, source);
  }
  ::HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    return GiveText(json_, json);
  }
  ::HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    if (json_.size() < 2 || json_.front() != L'"' || json_.back() != L'"') return E_INVALIDARG;
    return GiveText(std::wstring_view(json_).substr(1, json_.size() - 2), text);
  }

 private:
  std::wstring source_;
  std::wstring json_;
};

// Handlers added to events, by event name and token.
class Handlers {
 public:
  ~Handlers() {
    for (auto& [event, handlers] : added_)
      for (auto& [token, handler] : handlers) handler->Release();
  }
  ::HRESULT Add(const char* event, ::IUnknown* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    handler->AddRef();
    token->value = ++lastToken_;
    added_[event][token->value] = handler;
    return S_OK;
  }
  ::HRESULT Remove(const char* event, EventRegistrationToken token) {
    auto& handlers = added_[event];
    auto it = handlers.find(token.value);
    if (it == handlers.end()) return E_INVALIDARG;
    it->second->Release();
    handlers.erase(it);
    return S_OK;
  }
  // Calls invoke for a copy of the list: handlers may remove themselves.
  template <class Handler, class Invoke>
  void Raise(const char* event, Invoke&& invoke) {
    std::vector<ComRef<::IUnknown>> now;
    for (auto& [token, handler] : added_[event]) now.emplace_back(handler);
    for (auto& handler : now) invoke(static_cast<Handler*>(handler.get()));
  }
  std::size_t Count(const char* event) { return added_[event].size(); }

 private:
  std::map<std::string, std::map<std::int64_t, ::IUnknown*>> added_;
  std::int64_t lastToken_ = 0;
};

#define FAKE_EVENT(Name, Handler)                                                         \
  ::HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) \
      override {                                                                          \
    return handlers.Add(#Name, handler, token);                                           \
  }                                                                                       \
  ::HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override {      \
    return handlers.Remove(#Name, token);                                                 \
  }

class WebView final : public ComObject<ICoreWebView2> {
 public:
  Handlers handlers;
  std::vector<std::wstring> filters;

  ::HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    if (!settings) return E_POINTER;
    *settings = settings_.get();
    (*settings)->AddRef();
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return GiveText(source_, uri); }
  ::HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    if (!uri) return E_INVALIDARG;
    Record(L"Navigate", uri);
    source_ = uri;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
    Record(L"NavigateToString", html ? html : L"");
    return S_OK;
  }
  FAKE_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  FAKE_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler)
  FAKE_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler)
  FAKE_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
  FAKE_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  FAKE_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  FAKE_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  FAKE_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)
  FAKE_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
  FAKE_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
  ::HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    Record(L"AddScriptToExecuteOnDocumentCreated", script ? script : L"");
    const std::wstring id =
        L"script-" + std::to_wstring(Recorded()[L"AddScriptToExecuteOnDocumentCreated"].size());
    Complete(handler, id);
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
    Record(L"RemoveScriptToExecuteOnDocumentCreated", id ? id : L"");
    return S_OK;
  }
  // Every script's value is the JSON text 42.
  ::HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    Record(L"ExecuteScript", script ? script : L"");
    Complete(handler, L"42");
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE CapturePreview(
      CapturePreviewImageFormat, IStream*, ICoreWebView2CapturePreviewCompletedHandler*) override {
    return E_NOTIMPL;
  }
  ::HRESULT STDMETHODCALLTYPE Reload() override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    Record(L"PostWebMessageAsJson", json ? json : L"");
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
    Record(L"PostWebMessageAsString", text ? text : L"");
    return S_OK;
  }
  FAKE_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
  ::HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, ::IUnknown*) override {
    return E_NOTIMPL;
  }
  ::HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override {
    if (!value) return E_POINTER;
    *value = ::GetCurrentProcessId();
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = FALSE;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* value) override {
    return get_CanGoBack(value);
  }
  ::HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR, ::IUnknown**) override {
    return E_NOTIMPL;
  }
  ::HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  FAKE_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  FAKE_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
  ::HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override {
    return GiveText(L"Fake title", title);
  }
  ::HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, void*) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
  FAKE_EVENT(ContainsFullScreenElementChanged,
             ICoreWebView2ContainsFullScreenElementChangedEventHandler)
  ::HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) override {
    return get_CanGoBack(value);
  }
  FAKE_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
  ::HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                            WebResourceContext context) override {
    Record(L"AddWebResourceRequestedFilter",
           std::wstring(uri ? uri : L"") + L" " + std::to_wstring(context));
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR,
                                                               WebResourceContext) override {
    return E_NOTIMPL;
  }
  FAKE_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)

 private:
  template <class Handler>
  static void Complete(Handler* handler, std::wstring result) {
    if (!handler) return;
    ComRef<Handler> held(handler);
    Later([held, result] { held->Invoke(S_OK, result.c_str()); });
  }

  ComRef<Settings> settings_ = Adopt(new Settings);
  std::wstring source_ = L"about:blank";
};

class Controller final : public ComObject<ICoreWebView2Controller> {
 public:
  explicit Controller(HWND parent) : parent_(parent) {}
  WebView* webView() const { return webView_.get(); }
  HWND parent() const { return parent_; }
  bool closed() const { return closed_; }

  ::HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override {
    if (!visible) return E_POINTER;
    *visible = visible_;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    visible_ = visible;
    Record(L"put_IsVisible", visible ? L"true" : L"false");
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_Bounds(::RECT* bounds) override {
    if (!bounds) return E_POINTER;
    *bounds = bounds_;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE put_Bounds(::RECT bounds) override {
    bounds_ = bounds;
    Record(L"put_Bounds", std::to_wstring(bounds.left) + L"," + std::to_wstring(bounds.top) + L"," +
                              std::to_wstring(bounds.right) + L"," +
                              std::to_wstring(bounds.bottom));
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* factor) override {
    if (!factor) return E_POINTER;
    *factor = 1.0;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
  FAKE_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler)
  ::HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(::RECT, double) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) override {
    Record(L"MoveFocus", std::to_wstring(reason));
    return S_OK;
  }
  FAKE_EVENT(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler)
  FAKE_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler)
  FAKE_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler)
  FAKE_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler)
  ::HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
    if (!parent) return E_POINTER;
    *parent = parent_;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override {
    parent_ = parent;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  ::HRESULT STDMETHODCALLTYPE Close() override {
    closed_ = true;
    Record(L"Close", L"");
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) override {
    if (!webView) return E_POINTER;
    *webView = nullptr;
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    *webView = webView_.get();
    (*webView)->AddRef();
    return S_OK;
  }

  Handlers handlers;

 private:
  HWND parent_;
  BOOL visible_ = TRUE;
  ::RECT bounds_{};
  bool closed_ = false;
  ComRef<WebView> webView_ = Adopt(new WebView);
};

#undef FAKE_EVENT

// The controller made last: the one the test's exports act on. Held until the process ends.
ComRef<Controller>& Current() {
  static auto* current = new ComRef<Controller>;
  return *current;
}

class Environment final : public ComObject<ICoreWebView2Environment> {
 public:
  ::HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    if (!handler) return E_POINTER;
    if (!::IsWindow(parent)) return E_INVALIDARG;
    ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> held(handler);
    Later([held, parent] {
      Current() = Adopt(new Controller(parent));
      held->Invoke(S_OK, Current().get());
    });
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override {
    if (!response) return E_POINTER;
    *response = new Response(content, status, reason, headers);
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
    return GiveText(L"120.0.2210.91", version);
  }
};

void Store(std::wstring_view text, wchar_t* buffer, unsigned capacity) {
  if (!buffer || capacity == 0) return;
  const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
  std::wmemcpy(buffer, text.data(), n);
  buffer[n] = L'\0';
}

}  // namespace

extern "C" {

__declspec(dllexport)::HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ::IUnknown* /*options*/,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (!handler) return E_POINTER;
  Record(L"CreateCoreWebView2EnvironmentWithOptions",
         std::wstring(browserExecutableFolder ? browserExecutableFolder : L"(null)") + L"|" +
             (userDataFolder ? userDataFolder : L"(null)"));
  ComRef<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> held(handler);
  Later([held] {
    ComRef<Environment> environment = Adopt(new Environment);
    held->Invoke(S_OK, environment.get());
  });
  return S_OK;
}

__declspec(dllexport)::HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR /*browserExecutableFolder*/,
                                                 LPWSTR* versionInfo) {
  return GiveText(L"120.0.2210.91", versionInfo);
}

// Dotted numbers, compared part by part.
__declspec(dllexport)::HRESULT STDAPICALLTYPE
    CompareBrowserVersions(PCWSTR version1, PCWSTR version2, int* result) {
  if (!version1 || !version2 || !result) return E_INVALIDARG;
  const wchar_t* a = version1;
  const wchar_t* b = version2;
  while (*a || *b) {
    wchar_t* endA = nullptr;
    wchar_t* endB = nullptr;
    const unsigned long partA = std::wcstoul(a, &endA, 10);
    const unsigned long partB = std::wcstoul(b, &endB, 10);
    if (partA != partB) {
      *result = partA < partB ? -1 : 1;
      return S_OK;
    }
    a = *endA == L'.' ? endA + 1 : endA;
    b = *endB == L'.' ? endB + 1 : endB;
    if (a == endA && b == endB) break;
  }
  *result = 0;
  return S_OK;
}

// ---- for the test ----

// How many times method was called, and the argument of the last call ("" when none).
__declspec(dllexport) int FakeWebView2_CallCount(const wchar_t* method) {
  return static_cast<int>(Recorded()[method].size());
}
__declspec(dllexport) void FakeWebView2_LastArgument(const wchar_t* method, wchar_t* buffer,
                                                     unsigned capacity) {
  const auto& calls = Recorded()[method];
  Store(calls.empty() ? std::wstring_view() : std::wstring_view(calls.back()), buffer, capacity);
}

// The parent window of the controller made last, null before one was made.
__declspec(dllexport) HWND FakeWebView2_ParentWindow() {
  return Current() ? Current()->parent() : nullptr;
}

// The number of handlers of the web view's event (e.g. "WebMessageReceived").
__declspec(dllexport) int FakeWebView2_HandlerCount(const char* event) {
  return Current() ? static_cast<int>(Current()->webView()->handlers.Count(event)) : -1;
}

// A message posted by a document at source, to the web view's WebMessageReceived handlers.
__declspec(dllexport)::HRESULT
    FakeWebView2_DeliverWebMessage(const wchar_t* source, const wchar_t* json) {
  if (!Current()) return E_UNEXPECTED;
  WebView* webView = Current()->webView();
  ComRef<WebMessageReceivedArgs> args = Adopt(new WebMessageReceivedArgs(source, json));
  webView->handlers.Raise<ICoreWebView2WebMessageReceivedEventHandler>(
      "WebMessageReceived", [&](auto* handler) { handler->Invoke(webView, args.get()); });
  return S_OK;
}

// A request of uri through the WebResourceRequested handlers. S_FALSE when no handler
// answered; else the response's status, its header lines and the content read from its
// stream (up to capacity bytes; *length gets the whole size).
__declspec(dllexport)::HRESULT
    FakeWebView2_RequestResource(const wchar_t* uri, int* status, wchar_t* headers,
                                 unsigned headersCapacity, unsigned char* content,
                                 unsigned capacity, unsigned* length) {
  if (!Current() || !status || !length) return E_UNEXPECTED;
  WebView* webView = Current()->webView();
  ComRef<WebResourceRequestedArgs> args = Adopt(new WebResourceRequestedArgs(uri));
  webView->handlers.Raise<ICoreWebView2WebResourceRequestedEventHandler>(
      "WebResourceRequested", [&](auto* handler) { handler->Invoke(webView, args.get()); });
  Response* response = args->response();
  if (!response) return S_FALSE;
  response->get_StatusCode(status);
  Store(response->headerLines(), headers, headersCapacity);
  *length = 0;
  ComRef<IStream> stream;
  response->get_Content(stream.put());
  if (!stream) return S_OK;
  std::vector<unsigned char> bytes;
  unsigned char chunk[4096];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  *length = static_cast<unsigned>(bytes.size());
  std::memcpy(content, bytes.data(), std::min<std::size_t>(bytes.size(), capacity));
  return S_OK;
}

}  // extern "C"
