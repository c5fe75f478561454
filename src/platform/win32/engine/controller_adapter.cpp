// The engine's controller, the view inside its parent window, as ours.
#include "platform/win32/engine/engine_adapters.h"
#include "platform/win32/engine/event_subscriptions.h"

namespace kru::win32 {

namespace {

// Forwards our controller interface to the engine's controller, converting types as it goes. It
// caches one web-view adapter and keeps every event subscription so that Close can drop them.
class ControllerAdapter final : public kru::RefCounted<kru::ICoreWebView2Controller> {
 public:
  // events_ is bound to the same engine controller, so its adds and removes act on it.
  explicit ControllerAdapter(com::ICoreWebView2Controller* controller)
      : controller_(controller), events_(controller) {}

  // One adapter for the controller's web view, so that its handlers stay with it.
  kru::HRESULT get_CoreWebView2(kru::ICoreWebView2** webView) override {
    if (!webView) return E_POINTER;
    *webView = nullptr;
    // After Close, no web view is handed out.
    if (closed_) return kru::E_INVALID_STATE;
    // The first call wraps the engine's view and caches the adapter. Later calls return that same
    // adapter, so handlers added through it stay on one object.
    if (!webView_) {
      ComRef<com::ICoreWebView2> engine;
      const ::HRESULT hr = controller_->get_CoreWebView2(engine.put());
      // An engine success that yields no view is reported as E_FAIL.
      if (FAILED(hr) || !engine) return FAILED(hr) ? hr : E_FAIL;
      webView_ = WrapWebView(engine.get());
    }
    *webView = kru::ComPtr<kru::ICoreWebView2>(webView_).detach();
    return S_OK;
  }
  kru::HRESULT get_Bounds(kru::RECT* bounds) override {
    if (!bounds) return E_POINTER;
    ::RECT engine{};
    const ::HRESULT hr = controller_->get_Bounds(&engine);
    *bounds = {engine.left, engine.top, engine.right, engine.bottom};
    return hr;
  }
  kru::HRESULT put_Bounds(kru::RECT bounds) override {
    return controller_->put_Bounds(::RECT{bounds.left, bounds.top, bounds.right, bounds.bottom});
  }
  kru::HRESULT get_IsVisible(bool* visible) override {
    // ReadBool turns the engine's BOOL into a bool.
    return ReadBool([&](BOOL* b) { return controller_->get_IsVisible(b); }, visible);
  }
  kru::HRESULT put_IsVisible(bool visible) override { return controller_->put_IsVisible(visible); }
  kru::HRESULT get_ZoomFactor(double* factor) override {
    return controller_->get_ZoomFactor(factor);
  }
  kru::HRESULT put_ZoomFactor(double factor) override {
    // A zero or negative factor is rejected as E_INVALIDARG and never reaches the engine.
    return factor > 0 ? controller_->put_ZoomFactor(factor) : E_INVALIDARG;
  }
  kru::HRESULT MoveFocus(kru::MoveFocusReason reason) override {
    // The reason is passed to the engine by its numeric value.
    return controller_->MoveFocus(static_cast<com::MoveFocusReason>(reason));
  }
  kru::HRESULT get_ParentWindow(kru::NativeParent* parent) override {
    if (!parent) return E_POINTER;
    HWND window = nullptr;
    const ::HRESULT hr = controller_->get_ParentWindow(&window);
    *parent = window;
    return hr;
  }
  kru::HRESULT NotifyParentWindowPositionChanged() override {
    return controller_->NotifyParentWindowPositionChanged();
  }
  kru::HRESULT Close() override {
    // The adapter is marked closed and every handler added through it is removed before the
    // engine's controller closes.
    closed_ = true;
    events_.RemoveAll();
    return controller_->Close();
  }

// Each use generates an add/remove pair. Add wraps our handler in an engine handler that passes
// this adapter as the sender, then registers it through the engine's add method. The remove method
// is stored with it so RemoveAll can undo it.
#define KRU_MAPPED_EVENT(Name, Handler, EngineHandler)                                            \
  kru::HRESULT add_##Name(kru::Handler handler, kru::EventRegistrationToken* token) override {    \
    return events_.Add(&com::ICoreWebView2Controller::add_##Name,                                 \
                       &com::ICoreWebView2Controller::remove_##Name,                              \
                       EventCallback<com::EngineHandler>(                                         \
                           static_cast<kru::ICoreWebView2Controller*>(this), std::move(handler)), \
                       token);                                                                    \
  }                                                                                               \
  kru::HRESULT remove_##Name(kru::EventRegistrationToken token) override {                        \
    return events_.Remove(&com::ICoreWebView2Controller::remove_##Name, token);                   \
  }
  // GotFocus and LostFocus use the same engine handler type, FocusChanged.
  KRU_MAPPED_EVENT(ZoomFactorChanged, ControllerNotifyEventHandler,
                   ICoreWebView2ZoomFactorChangedEventHandler)
  KRU_MAPPED_EVENT(MoveFocusRequested, MoveFocusRequestedEventHandler,
                   ICoreWebView2MoveFocusRequestedEventHandler)
  KRU_MAPPED_EVENT(GotFocus, ControllerNotifyEventHandler, ICoreWebView2FocusChangedEventHandler)
  KRU_MAPPED_EVENT(LostFocus, ControllerNotifyEventHandler, ICoreWebView2FocusChangedEventHandler)
  KRU_MAPPED_EVENT(AcceleratorKeyPressed, AcceleratorKeyPressedEventHandler,
                   ICoreWebView2AcceleratorKeyPressedEventHandler)
#undef KRU_MAPPED_EVENT

 private:
  ComRef<com::ICoreWebView2Controller> controller_;
  EventSubscriptions<com::ICoreWebView2Controller> events_;
  // Stays null until get_CoreWebView2 first succeeds.
  kru::ComPtr<kru::ICoreWebView2> webView_;
  bool closed_ = false;
};

}  // namespace

kru::ComPtr<kru::ICoreWebView2Controller> WrapController(com::ICoreWebView2Controller* controller) {
  // A null engine controller gives a null adapter.
  return controller ? kru::ComPtr<kru::ICoreWebView2Controller>(new ControllerAdapter(controller))
                    : nullptr;
}

}  // namespace kru::win32
