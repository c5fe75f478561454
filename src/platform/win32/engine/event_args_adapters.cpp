// The engine's event arguments as ours. They live as long as the engine's do: for the
// call of the handler.
#include <string>

#include "platform/win32/engine/com_text.h"
#include "platform/win32/engine/engine_adapters.h"
#include "platform/win32/system/wide_text.h"

namespace kru::win32 {

namespace {

// Holds the engine's arguments for the adapter of Ours.
template <class Ours, class Engine>
class ArgsAdapter : public kru::RefCounted<Ours> {
 public:
  explicit ArgsAdapter(Engine* args) : args_(args) {}

 protected:
  // Returns the engine pointer without a reference, for the calls the helpers below do not cover,
  // such as setters and the navigation id.
  Engine* args() const { return args_.get(); }
  // Calls the engine getter named by the member pointer, for example &Engine::get_Uri.
  // ReadCoTaskText turns the engine's allocated wide text into out and passes back the getter's
  // result.
  kru::HRESULT Text(::HRESULT (Engine::*getter)(LPWSTR*), std::string* out) {
    return ReadCoTaskText([&](LPWSTR* text) { return (args_.get()->*getter)(text); }, out);
  }
  // Same pattern for the engine's BOOL getters: ReadBool turns the BOOL into a bool in out.
  kru::HRESULT Bool(::HRESULT (Engine::*getter)(BOOL*), bool* out) {
    return ReadBool([&](BOOL* value) { return (args_.get()->*getter)(value); }, out);
  }
  // Reads an engine enum as its 32-bit number and casts it to ours with no check or mapping, so an
  // engine value of 2 becomes Enum(2).
  template <class Enum>
  kru::HRESULT Enumerated(::HRESULT (Engine::*getter)(std::int32_t*), Enum* out) {
    if (!out) return E_POINTER;
    std::int32_t value = 0;
    // The local starts at 0, so a getter that fails without writing it still leaves Enum(0) in
    // out, along with the failing result.
    const ::HRESULT hr = (args_.get()->*getter)(&value);
    *out = static_cast<Enum>(value);
    return hr;
  }

 private:
  ComRef<Engine> args_;
};

// Each class declares its own private Engine alias at its end, because the base's template
// parameter is not a member name. The method bodies above can still name the alias, since member
// function bodies see the whole class.
class NavigationStartingArgs final
    : public ArgsAdapter<kru::ICoreWebView2NavigationStartingEventArgs,
                         com::ICoreWebView2NavigationStartingEventArgs> {
 public:
  using ArgsAdapter::ArgsAdapter;
  kru::HRESULT get_Uri(std::string* uri) override { return Text(&Engine::get_Uri, uri); }
  kru::HRESULT get_IsUserInitiated(bool* value) override {
    return Bool(&Engine::get_IsUserInitiated, value);
  }
  kru::HRESULT get_IsRedirected(bool* value) override {
    return Bool(&Engine::get_IsRedirected, value);
  }
  // Wraps the engine's request headers in our header adapter, and detach hands the caller the
  // reference. If the engine gives no headers, WrapHeaders gives null, so *headers is null and the
  // engine's result is returned as it is.
  kru::HRESULT get_RequestHeaders(kru::ICoreWebView2HttpHeaders** headers) override {
    if (!headers) return E_POINTER;
    ComRef<com::ICoreWebView2HttpRequestHeaders> engine;
    const ::HRESULT hr = args()->get_RequestHeaders(engine.put());
    *headers = WrapHeaders(engine.get()).detach();
    return hr;
  }
  kru::HRESULT get_Cancel(bool* cancel) override { return Bool(&Engine::get_Cancel, cancel); }
  // Our bool is passed as the engine's BOOL, so true arrives as 1 and false as 0. The engine's
  // result comes back unchanged.
  kru::HRESULT put_Cancel(bool cancel) override { return args()->put_Cancel(cancel); }
  kru::HRESULT get_NavigationId(std::uint64_t* id) override {
    // The engine writes the 64-bit id straight into the caller's variable through the
    // reinterpreted pointer, with no local copy.
    return args()->get_NavigationId(reinterpret_cast<UINT64*>(id));
  }

 private:
  using Engine = com::ICoreWebView2NavigationStartingEventArgs;
};

class NavigationCompletedArgs final
    : public ArgsAdapter<kru::ICoreWebView2NavigationCompletedEventArgs,
                         com::ICoreWebView2NavigationCompletedEventArgs> {
 public:
  using ArgsAdapter::ArgsAdapter;
  kru::HRESULT get_IsSuccess(bool* success) override {
    return Bool(&Engine::get_IsSuccess, success);
  }
  // Read through Enumerated, so the engine's status number is cast to WebErrorStatus unchanged.
  kru::HRESULT get_WebErrorStatus(kru::WebErrorStatus* status) override {
    return Enumerated(&Engine::get_WebErrorStatus, status);
  }
  kru::HRESULT get_NavigationId(std::uint64_t* id) override {
    return args()->get_NavigationId(reinterpret_cast<UINT64*>(id));
  }

 private:
  using Engine = com::ICoreWebView2NavigationCompletedEventArgs;
};

// Without an Engine alias here, the getter is named by its full interface type.
class SourceChangedArgs final : public ArgsAdapter<kru::ICoreWebView2SourceChangedEventArgs,
                                                   com::ICoreWebView2SourceChangedEventArgs> {
 public:
  using ArgsAdapter::ArgsAdapter;
  kru::HRESULT get_IsNewDocument(bool* value) override {
    return Bool(&com::ICoreWebView2SourceChangedEventArgs::get_IsNewDocument, value);
  }
};

class ContentLoadingArgs final : public ArgsAdapter<kru::ICoreWebView2ContentLoadingEventArgs,
                                                    com::ICoreWebView2ContentLoadingEventArgs> {
 public:
  using ArgsAdapter::ArgsAdapter;
  kru::HRESULT get_IsErrorPage(bool* value) override {
    return Bool(&com::ICoreWebView2ContentLoadingEventArgs::get_IsErrorPage, value);
  }
  kru::HRESULT get_NavigationId(std::uint64_t* id) override {
    return args()->get_NavigationId(reinterpret_cast<UINT64*>(id));
  }
};

class NewWindowRequestedArgs final
    : public ArgsAdapter<kru::ICoreWebView2NewWindowRequestedEventArgs,
                         com::ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  using ArgsAdapter::ArgsAdapter;
  kru::HRESULT get_Uri(std::string* uri) override { return Text(&Engine::get_Uri, uri); }
  kru::HRESULT get_IsUserInitiated(bool* value) override {
    return Bool(&Engine::get_IsUserInitiated, value);
  }
  kru::HRESULT get_Handled(bool* handled) override { return Bool(&Engine::get_Handled, handled); }
  // The flag is set on the engine's arguments themselves, so get_Handled reads back what was put
  // here.
  kru::HRESULT put_Handled(bool handled) override { return args()->put_Handled(handled); }

 private:
  using Engine = com::ICoreWebView2NewWindowRequestedEventArgs;
};

class PermissionRequestedArgs final
    : public ArgsAdapter<kru::ICoreWebView2PermissionRequestedEventArgs,
                         com::ICoreWebView2PermissionRequestedEventArgs> {
 public:
  using ArgsAdapter::ArgsAdapter;
  kru::HRESULT get_Uri(std::string* uri) override { return Text(&Engine::get_Uri, uri); }
  kru::HRESULT get_PermissionKind(kru::PermissionKind* kind) override {
    return Enumerated(&Engine::get_PermissionKind, kind);
  }
  kru::HRESULT get_IsUserInitiated(bool* value) override {
    return Bool(&Engine::get_IsUserInitiated, value);
  }
  kru::HRESULT get_State(kru::PermissionState* state) override {
    return Enumerated(&Engine::get_State, state);
  }
  // The reverse of get_State: our state's number is cast to the engine's PermissionState
  // unchanged, e.g. PermissionState(1) becomes the engine's value 1.
  kru::HRESULT put_State(kru::PermissionState state) override {
    return args()->put_State(static_cast<com::PermissionState>(state));
  }

 private:
  using Engine = com::ICoreWebView2PermissionRequestedEventArgs;
};

class ScriptDialogOpeningArgs final
    : public ArgsAdapter<kru::ICoreWebView2ScriptDialogOpeningEventArgs,
                         com::ICoreWebView2ScriptDialogOpeningEventArgs> {
 public:
  using ArgsAdapter::ArgsAdapter;
  kru::HRESULT get_Uri(std::string* uri) override { return Text(&Engine::get_Uri, uri); }
  kru::HRESULT get_Kind(kru::ScriptDialogKind* kind) override {
    return Enumerated(&Engine::get_Kind, kind);
  }
  kru::HRESULT get_Message(std::string* text) override { return Text(&Engine::get_Message, text); }
  kru::HRESULT get_DefaultText(std::string* text) override {
    return Text(&Engine::get_DefaultText, text);
  }
  kru::HRESULT get_ResultText(std::string* text) override {
    return Text(&Engine::get_ResultText, text);
  }
  kru::HRESULT put_ResultText(const std::string& text) override {
    // The wide text from Widen is a temporary, so its buffer stays alive until the engine call
    // returns, at the end of the full expression.
    return args()->put_ResultText(Widen(text).c_str());
  }
  // Accept is forwarded as is. The result text set through put_ResultText lives in the engine's
  // arguments, not here.
  kru::HRESULT Accept() override { return args()->Accept(); }

 private:
  using Engine = com::ICoreWebView2ScriptDialogOpeningEventArgs;
};

class ProcessFailedArgs final : public ArgsAdapter<kru::ICoreWebView2ProcessFailedEventArgs,
                                                   com::ICoreWebView2ProcessFailedEventArgs> {
 public:
  using ArgsAdapter::ArgsAdapter;
  kru::HRESULT get_ProcessFailedKind(kru::ProcessFailedKind* kind) override {
    return Enumerated(&com::ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind, kind);
  }
};

// Unlike the other adapters, this one keeps state: it fetches the message's JSON from the engine
// once and keeps it in json_.
class WebMessageReceivedArgs final
    : public ArgsAdapter<kru::ICoreWebView2WebMessageReceivedEventArgs,
                         com::ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  using ArgsAdapter::ArgsAdapter;
  kru::HRESULT get_Source(std::string* source) override {
    return Text(&Engine::get_Source, source);
  }
  kru::HRESULT get_WebMessageAsJson(std::string* json) override {
    if (!json) return E_POINTER;
    // Both JSON getters share LoadJson, so the first call decides the text and the result that all
    // later calls return. This getter copies the kept text.
    const kru::HRESULT hr = LoadJson();
    *json = json_;
    return hr;
  }
  kru::HRESULT TryGetWebMessageAsString(std::string* text) override {
    // Not cached: each call asks the engine again and converts the text afresh.
    return Text(&Engine::TryGetWebMessageAsString, text);
  }
  kru::HRESULT get_WebMessageAsJsonView(std::string_view* json) override {
    if (!json) return E_POINTER;
    const kru::HRESULT hr = LoadJson();
    *json = json_;
    return hr;
  }

 private:
  using Engine = com::ICoreWebView2WebMessageReceivedEventArgs;
  // The engine hands out a new copy each time; the view's text is kept here.
  kru::HRESULT LoadJson() {
    // A failed load is kept as well, because loaded_ is set either way. A later call returns the
    // same failure, with json_ as the failed read left it, and does not ask the engine again.
    if (!loaded_) {
      loadResult_ = Text(&Engine::get_WebMessageAsJson, &json_);
      loaded_ = true;
    }
    return loadResult_;
  }
  bool loaded_ = false;
  kru::HRESULT loadResult_ = S_OK;
  std::string json_;
};

class WebResourceRequestedArgs final
    : public ArgsAdapter<kru::ICoreWebView2WebResourceRequestedEventArgs,
                         com::ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  using ArgsAdapter::ArgsAdapter;
  // As with the navigation headers, the engine's request is wrapped and handed over with its
  // reference. An empty result from the engine gives a null request with the engine's HRESULT.
  kru::HRESULT get_Request(kru::ICoreWebView2WebResourceRequest** request) override {
    if (!request) return E_POINTER;
    ComRef<com::ICoreWebView2WebResourceRequest> engine;
    const ::HRESULT hr = args()->get_Request(engine.put());
    *request = WrapRequest(engine.get()).detach();
    return hr;
  }
  kru::HRESULT get_Response(kru::ICoreWebView2WebResourceResponse** response) override {
    if (!response) return E_POINTER;
    ComRef<com::ICoreWebView2WebResourceResponse> engine;
    const ::HRESULT hr = args()->get_Response(engine.put());
    *response = WrapResponse(engine.get()).detach();
    return hr;
  }
  kru::HRESULT put_Response(kru::ICoreWebView2WebResourceResponse* response) override {
    // EngineResponseOf finds the engine object only inside responses made by ResponseAdapter. A
    // null response stays null and is passed on, clearing the engine's response. A non-null
    // response of another kind gives null and is refused below.
    com::ICoreWebView2WebResourceResponse* engine = EngineResponseOf(response);
    if (response && !engine) return E_INVALIDARG;  // made by another environment
    return args()->put_Response(engine);
  }
  kru::HRESULT get_ResourceContext(kru::WebResourceContext* context) override {
    return Enumerated(&com::ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext,
                      context);
  }
};

class MoveFocusRequestedArgs final
    : public ArgsAdapter<kru::ICoreWebView2MoveFocusRequestedEventArgs,
                         com::ICoreWebView2MoveFocusRequestedEventArgs> {
 public:
  using ArgsAdapter::ArgsAdapter;
  kru::HRESULT get_Reason(kru::MoveFocusReason* reason) override {
    return Enumerated(&Engine::get_Reason, reason);
  }
  kru::HRESULT get_Handled(bool* handled) override { return Bool(&Engine::get_Handled, handled); }
  kru::HRESULT put_Handled(bool handled) override { return args()->put_Handled(handled); }

 private:
  using Engine = com::ICoreWebView2MoveFocusRequestedEventArgs;
};

class AcceleratorKeyPressedArgs final
    : public ArgsAdapter<kru::ICoreWebView2AcceleratorKeyPressedEventArgs,
                         com::ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  using ArgsAdapter::ArgsAdapter;
  kru::HRESULT get_KeyEventKind(kru::KeyEventKind* kind) override {
    return Enumerated(&Engine::get_KeyEventKind, kind);
  }
  kru::HRESULT get_VirtualKey(std::uint32_t* key) override {
    // The engine's UINT is read into a local and then copied, so the engine never writes through
    // our integer type; get_KeyEventLParam does the same with INT. A failing getter that leaves
    // the local untouched still writes 0.
    if (!key) return E_POINTER;
    UINT value = 0;
    const ::HRESULT hr = args()->get_VirtualKey(&value);
    *key = value;
    return hr;
  }
  kru::HRESULT get_KeyEventLParam(std::int32_t* lParam) override {
    if (!lParam) return E_POINTER;
    INT value = 0;
    const ::HRESULT hr = args()->get_KeyEventLParam(&value);
    *lParam = value;
    return hr;
  }
  // The engine gives no modifier state with the key; it is the keyboard's at this moment.
  kru::HRESULT get_Modifiers(std::uint32_t* modifiers) override {
    if (!modifiers) return E_POINTER;
    // The high bit of GetKeyState's result is set while the key is down. The bits are Shift 1,
    // Control 2 and Alt (VK_MENU) 4, so holding Control and Shift gives 3. The answer is always
    // S_OK.
    const auto down = [](int key) { return (::GetKeyState(key) & 0x8000) != 0; };
    *modifiers =
        (down(VK_SHIFT) ? 1u : 0u) | (down(VK_CONTROL) ? 2u : 0u) | (down(VK_MENU) ? 4u : 0u);
    return S_OK;
  }
  kru::HRESULT get_Handled(bool* handled) override { return Bool(&Engine::get_Handled, handled); }
  kru::HRESULT put_Handled(bool handled) override { return args()->put_Handled(handled); }

 private:
  using Engine = com::ICoreWebView2AcceleratorKeyPressedEventArgs;
};

}  // namespace

// Defines one WrapArgs overload per event. For Name ProcessFailed, it takes
// com::ICoreWebView2ProcessFailedEventArgs* and returns a new ProcessFailedArgs as our interface.
// A null engine pointer gives a null result, which EventCallback then passes to the handler as
// null.
#define KRU_WRAP_ARGS(Name)                                                              \
  kru::ComPtr<kru::ICoreWebView2##Name##EventArgs> WrapArgs(                             \
      com::ICoreWebView2##Name##EventArgs* args) {                                       \
    return args ? kru::ComPtr<kru::ICoreWebView2##Name##EventArgs>(new Name##Args(args)) \
                : nullptr;                                                               \
  }
// Each name listed here needs a matching Name##Args class above, plus engine and kru interfaces of
// the same name. The macro is undefined right after the list.
KRU_WRAP_ARGS(NavigationStarting)
KRU_WRAP_ARGS(NavigationCompleted)
KRU_WRAP_ARGS(SourceChanged)
KRU_WRAP_ARGS(ContentLoading)
KRU_WRAP_ARGS(NewWindowRequested)
KRU_WRAP_ARGS(PermissionRequested)
KRU_WRAP_ARGS(ScriptDialogOpening)
KRU_WRAP_ARGS(ProcessFailed)
KRU_WRAP_ARGS(WebMessageReceived)
KRU_WRAP_ARGS(WebResourceRequested)
KRU_WRAP_ARGS(MoveFocusRequested)
KRU_WRAP_ARGS(AcceleratorKeyPressed)
#undef KRU_WRAP_ARGS

}  // namespace kru::win32
