// The engine's web view and its settings as ours.
#include <string>

#include "platform/win32/engine/com_text.h"
#include "platform/win32/engine/engine_adapters.h"
#include "platform/win32/engine/event_subscriptions.h"
#include "platform/win32/system/wide_text.h"

namespace kru::win32 {

namespace {

// Presents the engine's settings object through kru's settings interface. Each accessor forwards
// to the engine and converts between bool and the engine's BOOL. Instances exist only inside
// kru::ComPtr values returned by WrapSettings.
class SettingsAdapter final : public kru::RefCounted<kru::ICoreWebView2Settings> {
 public:
  explicit SettingsAdapter(com::ICoreWebView2Settings* settings) : settings_(settings) {}

// Expands to one getter and one setter per setting. The getter hands ReadBool a lambda that fills
// a BOOL from the engine, together with the caller's bool*. The setter passes the bool straight
// through, and it converts implicitly to a BOOL of 0 or 1.
#define KRU_SETTING(Name)                                                      \
  kru::HRESULT get_##Name(bool* value) override {                              \
    return ReadBool([&](BOOL* b) { return settings_->get_##Name(b); }, value); \
  }                                                                            \
  kru::HRESULT put_##Name(bool value) override {                               \
    return settings_->put_##Name(value);                                       \
  }
  // Eight of the engine's nine settings pairs are forwarded; AreHostObjectsAllowed is not among
  // them.
  KRU_SETTING(IsScriptEnabled)
  KRU_SETTING(IsWebMessageEnabled)
  KRU_SETTING(AreDefaultScriptDialogsEnabled)
  KRU_SETTING(IsStatusBarEnabled)
  KRU_SETTING(AreDevToolsEnabled)
  KRU_SETTING(AreDefaultContextMenusEnabled)
  KRU_SETTING(IsZoomControlEnabled)
  KRU_SETTING(IsBuiltInErrorPageEnabled)
#undef KRU_SETTING

 private:
  // Never null, because WrapSettings constructs an adapter only for a non-null pointer. Nothing is
  // cached, so every get_ reads the engine's current value.
  ComRef<com::ICoreWebView2Settings> settings_;
};

// Forwards kru::ICoreWebView2 calls to the engine's web view. std::string arguments are widened on
// the way in, and engine-allocated text is narrowed on the way back. Completion handlers are
// wrapped in engine callback objects, and event subscriptions are routed through events_.
class WebViewAdapter final : public kru::RefCounted<kru::ICoreWebView2> {
 public:
  // Members initialise in declaration order, so webView_ is set before events_ receives the same
  // raw pointer.
  explicit WebViewAdapter(com::ICoreWebView2* webView) : webView_(webView), events_(webView) {}

  kru::HRESULT get_Settings(kru::ICoreWebView2Settings** settings) override {
    // A null out-pointer is rejected before the engine is called, so that case returns E_POINTER
    // and nothing more.
    if (!settings) return E_POINTER;
    ComRef<com::ICoreWebView2Settings> engine;
    // The engine's HRESULT is returned unchanged. Past the null check, *settings is written on
    // every path and is null whenever the engine produced no object, so a failure never leaves the
    // caller's pointer unset.
    const ::HRESULT hr = webView_->get_Settings(engine.put());
    *settings = engine ? WrapSettings(engine.get()).detach() : nullptr;
    return hr;
  }
  kru::HRESULT get_Source(std::string* uri) override {
    // ReadCoTaskText takes the engine call as a lambda plus the caller's string. get_Source and
    // get_DocumentTitle therefore share one path from engine text to std::string.
    return ReadCoTaskText([&](LPWSTR* text) { return webView_->get_Source(text); }, uri);
  }
  kru::HRESULT Navigate(const std::string& uri) override {
    // The wide string from Widen is a temporary that lives until the end of the full expression,
    // so its c_str() stays valid for the whole engine call.
    return webView_->Navigate(Widen(uri).c_str());
  }
  kru::HRESULT NavigateToString(const std::string& html) override {
    return webView_->NavigateToString(Widen(html).c_str());
  }
  kru::HRESULT GoBack() override { return webView_->GoBack(); }
  kru::HRESULT GoForward() override { return webView_->GoForward(); }
  kru::HRESULT Reload() override { return webView_->Reload(); }
  kru::HRESULT Stop() override { return webView_->Stop(); }
  kru::HRESULT get_CanGoBack(bool* value) override {
    return ReadBool([&](BOOL* b) { return webView_->get_CanGoBack(b); }, value);
  }
  kru::HRESULT get_CanGoForward(bool* value) override {
    return ReadBool([&](BOOL* b) { return webView_->get_CanGoForward(b); }, value);
  }
  kru::HRESULT get_DocumentTitle(std::string* title) override {
    return ReadCoTaskText([&](LPWSTR* text) { return webView_->get_DocumentTitle(text); }, title);
  }
  kru::HRESULT get_BrowserProcessId(std::uint32_t* pid) override {
    if (!pid) return E_POINTER;
    // Starting at 0 means *pid gets 0 if the engine fails without writing. The HRESULT is still
    // returned, and callers must check it rather than trust a zero id.
    UINT32 value = 0;
    const ::HRESULT hr = webView_->get_BrowserProcessId(&value);
    *pid = value;
    return hr;
  }
  kru::HRESULT get_ContainsFullScreenElement(bool* value) override {
    return ReadBool([&](BOOL* b) { return webView_->get_ContainsFullScreenElement(b); }, value);
  }

  kru::HRESULT ExecuteScript(const std::string& script,
                             kru::ExecuteScriptCompletedHandler handler) override {
    // The handler is moved into the lambda, so it lives as long as the callback object after
    // ExecuteScript returns. An empty handler makes Invoke return S_OK. A null result pointer
    // reaches the handler as the JSON literal null rather than as an empty string.
    auto completed = Adopt(MakeCallback<com::ICoreWebView2ExecuteScriptCompletedHandler>(
        [handler = std::move(handler)](::HRESULT error, LPCWSTR json) -> ::HRESULT {
          return handler ? handler(error, json ? Narrow(json) : std::string("null")) : S_OK;
        }));
    return webView_->ExecuteScript(Widen(script).c_str(), completed.get());
  }
  kru::HRESULT AddScriptToExecuteOnDocumentCreated(
      const std::string& script,
      kru::AddScriptToExecuteOnDocumentCreatedCompletedHandler handler) override {
    auto completed =
        Adopt(MakeCallback<com::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            [handler = std::move(handler)](::HRESULT error, LPCWSTR id) -> ::HRESULT {
              // Here a null id becomes an empty string rather than "null", since an id is plain
              // text and not JSON.
              return handler ? handler(error, id ? Narrow(id) : std::string()) : S_OK;
            }));
    return webView_->AddScriptToExecuteOnDocumentCreated(Widen(script).c_str(), completed.get());
  }
  kru::HRESULT RemoveScriptToExecuteOnDocumentCreated(const std::string& id) override {
    return webView_->RemoveScriptToExecuteOnDocumentCreated(Widen(id).c_str());
  }
  kru::HRESULT PostWebMessageAsJson(const std::string& json) override {
    return webView_->PostWebMessageAsJson(Widen(json).c_str());
  }
  kru::HRESULT PostWebMessageAsString(const std::string& text) override {
    return webView_->PostWebMessageAsString(Widen(text).c_str());
  }
  // The engine posts to the top document only; a later reply goes there too.
  kru::HRESULT get_ReplyTarget(std::uint64_t* target) override {
    // With a non-null pointer this always reports target 0 and S_OK.
    if (!target) return E_POINTER;
    *target = 0;
    return S_OK;
  }
  kru::HRESULT PostWebMessageAsJsonTo(std::uint64_t /*target*/, const std::string& json) override {
    // Because get_ReplyTarget only ever reports 0, the target is ignored, and this behaves exactly
    // like an untargeted PostWebMessageAsJson.
    return PostWebMessageAsJson(json);
  }
  kru::HRESULT AddWebResourceRequestedFilter(const std::string& uri,
                                             kru::WebResourceContext context) override {
    // The static_cast keeps the number unchanged. It relies on kru::WebResourceContext sharing its
    // values with the engine's 32-bit enumeration.
    return webView_->AddWebResourceRequestedFilter(Widen(uri).c_str(),
                                                   static_cast<com::WebResourceContext>(context));
  }
  kru::HRESULT RemoveWebResourceRequestedFilter(const std::string& uri,
                                                kru::WebResourceContext context) override {
    return webView_->RemoveWebResourceRequestedFilter(
        Widen(uri).c_str(), static_cast<com::WebResourceContext>(context));
  }
  kru::HRESULT CapturePreview(kru::CapturePreviewImageFormat format,
                              kru::ICoreWebView2Stream* stream,
                              kru::CapturePreviewCompletedHandler handler) override {
    // If no IStream can be had from the caller's stream, the call fails with E_INVALIDARG before
    // any callback exists. On that path the handler is never invoked, and the return value is the
    // only result.
    ComRef<IStream> image = IStreamOver(stream);
    if (!image) return E_INVALIDARG;
    auto completed = Adopt(MakeCallback<com::ICoreWebView2CapturePreviewCompletedHandler>(
        [handler = std::move(handler)](::HRESULT error) -> ::HRESULT {
          return handler ? handler(error) : S_OK;
        }));
    return webView_->CapturePreview(static_cast<com::CapturePreviewImageFormat>(format),
                                    image.get(), completed.get());
  }
  kru::HRESULT GetDevToolsProtocolEventReceiver(
      const std::string& /*eventName*/,
      kru::ICoreWebView2DevToolsProtocolEventReceiver** receiver) override {
    // A null receiver pointer is accepted. When one is given, it is cleared so the caller never
    // reads an unset pointer. The engine is not called.
    if (receiver) *receiver = nullptr;
    return kru::E_NOT_SUPPORTED;
  }

// Expands to an add_/remove_ pair for one event. Add receives the engine's add_ and remove_ member
// pointers, an EventCallback built for the engine's handler interface, and the caller's token.
// Remove receives only remove_ and the token. The cast picks the kru::ICoreWebView2 base, so
// EventCallback is given this adapter rather than the engine's object.
#define KRU_MAPPED_EVENT(Name, Handler, EngineHandler)                                           \
  kru::HRESULT add_##Name(kru::Handler handler, kru::EventRegistrationToken* token) override {   \
    return events_.Add(&com::ICoreWebView2::add_##Name, &com::ICoreWebView2::remove_##Name,      \
                       EventCallback<com::EngineHandler>(static_cast<kru::ICoreWebView2*>(this), \
                                                         std::move(handler)),                    \
                       token);                                                                   \
  }                                                                                              \
  kru::HRESULT remove_##Name(kru::EventRegistrationToken token) override {                       \
    return events_.Remove(&com::ICoreWebView2::remove_##Name, token);                            \
  }
  // Several engine handler interfaces map to one kru handler type. HistoryChanged,
  // DocumentTitleChanged, ContainsFullScreenElementChanged and WindowCloseRequested all take
  // WebViewNotifyEventHandler. FrameNavigationStarting and FrameNavigationCompleted reuse the
  // top-level navigation handler types.
  KRU_MAPPED_EVENT(NavigationStarting, NavigationStartingEventHandler,
                   ICoreWebView2NavigationStartingEventHandler)
  KRU_MAPPED_EVENT(NavigationCompleted, NavigationCompletedEventHandler,
                   ICoreWebView2NavigationCompletedEventHandler)
  KRU_MAPPED_EVENT(SourceChanged, SourceChangedEventHandler, ICoreWebView2SourceChangedEventHandler)
  KRU_MAPPED_EVENT(HistoryChanged, WebViewNotifyEventHandler,
                   ICoreWebView2HistoryChangedEventHandler)
  KRU_MAPPED_EVENT(ContentLoading, ContentLoadingEventHandler,
                   ICoreWebView2ContentLoadingEventHandler)
  KRU_MAPPED_EVENT(DocumentTitleChanged, WebViewNotifyEventHandler,
                   ICoreWebView2DocumentTitleChangedEventHandler)
  KRU_MAPPED_EVENT(NewWindowRequested, NewWindowRequestedEventHandler,
                   ICoreWebView2NewWindowRequestedEventHandler)
  KRU_MAPPED_EVENT(FrameNavigationStarting, NavigationStartingEventHandler,
                   ICoreWebView2NavigationStartingEventHandler)
  KRU_MAPPED_EVENT(FrameNavigationCompleted, NavigationCompletedEventHandler,
                   ICoreWebView2NavigationCompletedEventHandler)
  KRU_MAPPED_EVENT(WebResourceRequested, WebResourceRequestedEventHandler,
                   ICoreWebView2WebResourceRequestedEventHandler)
  KRU_MAPPED_EVENT(ScriptDialogOpening, ScriptDialogOpeningEventHandler,
                   ICoreWebView2ScriptDialogOpeningEventHandler)
  KRU_MAPPED_EVENT(PermissionRequested, PermissionRequestedEventHandler,
                   ICoreWebView2PermissionRequestedEventHandler)
  KRU_MAPPED_EVENT(ProcessFailed, ProcessFailedEventHandler, ICoreWebView2ProcessFailedEventHandler)
  KRU_MAPPED_EVENT(WebMessageReceived, WebMessageReceivedEventHandler,
                   ICoreWebView2WebMessageReceivedEventHandler)
  KRU_MAPPED_EVENT(ContainsFullScreenElementChanged, WebViewNotifyEventHandler,
                   ICoreWebView2ContainsFullScreenElementChangedEventHandler)
  KRU_MAPPED_EVENT(WindowCloseRequested, WebViewNotifyEventHandler,
                   ICoreWebView2WindowCloseRequestedEventHandler)
#undef KRU_MAPPED_EVENT

  // DownloadStarting belongs to a later version of the engine's web view (ICoreWebView2_4),
  // not declared yet.
  kru::HRESULT add_DownloadStarting(kru::DownloadStartingEventHandler,
                                    kru::EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  kru::HRESULT remove_DownloadStarting(kru::EventRegistrationToken) override {
    return E_NOTIMPL;
  }

 private:
  // Never null, since WrapWebView is the only place a WebViewAdapter is constructed and it checks
  // first.
  ComRef<com::ICoreWebView2> webView_;
  EventSubscriptions<com::ICoreWebView2> events_;  // after webView_: removed before its release
};

}  // namespace

// A null engine pointer yields an empty ComPtr rather than an adapter around null, which keeps
// settings_ non-null in every SettingsAdapter.
kru::ComPtr<kru::ICoreWebView2Settings> WrapSettings(com::ICoreWebView2Settings* settings) {
  return settings ? kru::ComPtr<kru::ICoreWebView2Settings>(new SettingsAdapter(settings))
                  : nullptr;
}

// Same rule for the web view: null in, empty ComPtr out, so webView_ is never null inside an
// adapter.
kru::ComPtr<kru::ICoreWebView2> WrapWebView(com::ICoreWebView2* webView) {
  return webView ? kru::ComPtr<kru::ICoreWebView2>(new WebViewAdapter(webView)) : nullptr;
}

}  // namespace kru::win32
