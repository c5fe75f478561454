// The stand-in's settings, web view, controller and environment.
#pragma once

#include "fake_page.h"
#include "fake_resources.h"

namespace fake {

// Every setting is a BOOL that starts TRUE. get_ reports it, and put_ stores it and records it
// under "put_<Name>" as "true" or "false", so the test can check what the backend switched off.
class Settings final : public ComObject<ICoreWebView2Settings> {
 public:
// Defines the getter, the setter and then a private field named Name_, and ends back in public so
// the next use starts in the right section.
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
#define FAKE_EVENT(Name, Handler)                                                         \
  ::HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) \
      override {                                                                          \
    return handlers.Add(#Name, handler, token);                                           \
  }                                                                                       \
  ::HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override {      \
    return handlers.Remove(#Name, token);                                                 \
  }

// Records the calls made on it, completes asynchronous calls through Later and feeds navigations
// and posted messages to the scripted page in fake_page.cpp.
class WebView final : public ComObject<ICoreWebView2> {
 public:
  // Public so that the FakeWebView2_* exports can count and raise handlers directly.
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
    // PageNavigated keeps only the first navigation's callback, so scripted messages go to the
    // view that navigated first, held through its ComRef.
    PageNavigated(
        uri, [self = ComRef<WebView>(this)](const std::wstring& source, const std::wstring& json) {
          return self->DeliverWebMessage(source, json);
        });
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
    // Only recorded: it leaves the source unchanged and doesn't start the scripted page.
    Record(L"NavigateToString", html ? html : L"");
    return S_OK;
  }
  // Each event keeps its handlers under its own name in handlers. Of these events, the exports
  // raise only WebMessageReceived and WebResourceRequested; the rest just hold their handlers for
  // the test to count.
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
    // The count includes the call just recorded, so the first script gets "script-1" and the
    // second "script-2".
    const std::wstring id =
        L"script-" + std::to_wstring(Recorded()[L"AddScriptToExecuteOnDocumentCreated"].size());
    // The handler runs later from the message loop, never inside this call.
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
    // Logged to the page as "script", which the page doesn't take as an answer to its last
    // message.
    PageReceived("script", script ? script : L"");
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
    // A json post counts as the page's answer and moves its script on.
    PageReceived("json", json ? json : L"");
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
    Record(L"PostWebMessageAsString", text ? text : L"");
    PageReceived("string", text ? text : L"");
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
    // Always FALSE, reusing get_CanGoBack's null check; get_ContainsFullScreenElement does the
    // same.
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
    // Recorded as the URI, a space and the context's number; for example "*" with context 1
    // records "* 1".
    Record(L"AddWebResourceRequestedFilter",
           std::wstring(uri ? uri : L"") + L" " + std::to_wstring(context));
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR,
                                                               WebResourceContext) override {
    return E_NOTIMPL;
  }
  FAKE_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)

  // A message from a document at source to the WebMessageReceived handlers; false when none.
  bool DeliverWebMessage(const std::wstring& source, const std::wstring& json) {
    // No listener yet: returning false makes the page retry later rather than drop the message.
    if (handlers.Count("WebMessageReceived") == 0) return false;
    // One args object is shared by every handler in this raise.
    ComRef<WebMessageReceivedArgs> args =
        Adopt(new WebMessageReceivedArgs(source.c_str(), json.c_str()));
    handlers.Raise<ICoreWebView2WebMessageReceivedEventHandler>(
        "WebMessageReceived", [&](auto* handler) { handler->Invoke(this, args.get()); });
    return true;
  }

 private:
  // Invokes the handler with S_OK and the result from the message loop, holding the handler in a
  // ComRef until then; a null handler means no result is wanted.
  template <class Handler>
  static void Complete(Handler* handler, std::wstring result) {
    if (!handler) return;
    ComRef<Handler> held(handler);
    Later([held, result] { held->Invoke(S_OK, result.c_str()); });
  }

  // One settings object per view, so values that were put are returned by later gets.
  ComRef<Settings> settings_ = Adopt(new Settings);
  // A new view reports about:blank until Navigate changes it.
  std::wstring source_ = L"about:blank";
};

// Made by Environment::CreateCoreWebView2Controller on the given parent window, with its own
// WebView. put_IsVisible, put_Bounds, MoveFocus and Close are recorded for the test.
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
    // Recorded as left,top,right,bottom; an 800 by 600 area at the origin gives "0,0,800,600".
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
    // Records the reason's numeric value as text.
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
    // Not recorded; FakeWebView2_ParentWindow reads this value back.
    parent_ = parent;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  ::HRESULT STDMETHODCALLTYPE Close() override {
    // Keeps the web view but makes every later get_CoreWebView2 fail.
    closed_ = true;
    Record(L"Close", L"");
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) override {
    if (!webView) return E_POINTER;
    *webView = nullptr;
    // After Close, the out value stays null and the call fails with ERROR_INVALID_STATE as an
    // HRESULT.
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    *webView = webView_.get();
    (*webView)->AddRef();
    return S_OK;
  }

  // Kept apart from the web view's handlers; no export raises or counts them.
  Handlers handlers;

 private:
  HWND parent_;
  // Starts visible until put_IsVisible changes it.
  BOOL visible_ = TRUE;
  ::RECT bounds_{};
  bool closed_ = false;
  ComRef<WebView> webView_ = Adopt(new WebView);
};

#undef FAKE_EVENT

// The controller made last: the one the test's exports act on. Held until the process ends.
inline ComRef<Controller>& Current() {
  // Reassigned on each controller creation, which drops this reference to the previous controller.
  static auto* current = new ComRef<Controller>;
  return *current;
}

// Handed out by CreateCoreWebView2EnvironmentWithOptions. It makes controllers asynchronously and
// builds the responses that WebResourceRequested handlers return.
class Environment final : public ComObject<ICoreWebView2Environment> {
 public:
  ::HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    if (!handler) return E_POINTER;
    // Bad arguments fail at once; only a valid request completes later from the message loop.
    if (!::IsWindow(parent)) return E_INVALIDARG;
    ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> held(handler);
    Later([held, parent] {
      // Made current before Invoke, so the exports already act on it while the completion handler
      // runs.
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
    // The same version text that GetAvailableCoreWebView2BrowserVersionString returns.
    return GiveText(L"120.0.2210.91", version);
  }
};

}  // namespace fake
