// The browser control's side of the engine's events: subscription from webview2.h's
// event lists, and what the control does with each event.
#include <cstdint>

#include "shared/browser/edge_ex.h"

namespace kru {

// Subscribes to each event in KRU_WEBVIEW2_EVENTS on FWebView and each in KRU_CONTROLLER_EVENTS on
// FWebViewController. Each subscription is a lambda that forwards to the member Engine<Name>, and
// its registration token is stored in F<Name>Token. The Handler argument of a list entry is
// ignored here. Both objects must be set before this runs. A second call without unregistering
// first overwrites the stored tokens.
void TCustomEdgeBrowser::RegisterEventHandlers() {
// The lambda captures this, so every subscription must be ended through the Unregister methods
// below before the control goes away.
#define KRU_SUBSCRIBE(Source, Name)                                                           \
  Source->add_##Name([this](auto* sender, auto* args) { return Engine##Name(sender, args); }, \
                     &F##Name##Token);
#define KRU_WEBVIEW_SUBSCRIBE(Name, Handler) KRU_SUBSCRIBE(FWebView, Name)
#define KRU_CONTROLLER_SUBSCRIBE(Name, Handler) KRU_SUBSCRIBE(FWebViewController, Name)
  KRU_WEBVIEW2_EVENTS(KRU_WEBVIEW_SUBSCRIBE)
  KRU_CONTROLLER_EVENTS(KRU_CONTROLLER_SUBSCRIBE)
#undef KRU_CONTROLLER_SUBSCRIBE
#undef KRU_WEBVIEW_SUBSCRIBE
#undef KRU_SUBSCRIBE
}

// Removes each webview subscription by the token that RegisterEventHandlers saved. It is separate
// from the controller's removal, so the two sets can be ended independently.
void TCustomEdgeBrowser::UnregisterWebViewEventHandlers() {
#define KRU_UNSUBSCRIBE(Name, Handler) FWebView->remove_##Name(F##Name##Token);
  KRU_WEBVIEW2_EVENTS(KRU_UNSUBSCRIBE)
#undef KRU_UNSUBSCRIBE
}

// Same as above for the controller's events, using the same token fields.
void TCustomEdgeBrowser::UnregisterControllerEventHandlers() {
#define KRU_UNSUBSCRIBE(Name, Handler) FWebViewController->remove_##Name(F##Name##Token);
  KRU_CONTROLLER_EVENTS(KRU_UNSUBSCRIBE)
#undef KRU_UNSUBSCRIBE
}

namespace {

// Raises a control event whose arguments wrap the engine's, only when it is assigned.
template <class Event, class Interface>
void RaiseWrapped(const Event& event, TCustomEdgeBrowser& sender, Interface* args) {
  // With no handler assigned, nothing is wrapped and nothing is called. The wrapper is local, so
  // it lasts only for the handler call.
  if (!event) return;
  TEdgeEventArgs<Interface> wrapped(args);
  event(sender, wrapped);
}

// IsSuccess and WebErrorStatus, read without checking the reads.
template <class Event>
void RaiseCompleted(const Event& event, TCustomEdgeBrowser& sender,
                    ICoreWebView2NavigationCompletedEventArgs* args) {
  if (!event) return;
  bool success = false;
  WebErrorStatus status = WebErrorStatus::Unknown;
  args->get_IsSuccess(&success);
  args->get_WebErrorStatus(&status);
  event(sender, success, status);
}

}  // namespace

// Every Engine method returns S_OK, whether or not a handler is assigned or what it does, so the
// engine never sees an error from the control.
HRESULT TCustomEdgeBrowser::EngineNavigationStarting(ICoreWebView2*,
                                                     ICoreWebView2NavigationStartingEventArgs* a) {
  RaiseWrapped(OnNavigationStarting, *this, a);
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineNavigationCompleted(
    ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* a) {
  RaiseCompleted(OnNavigationCompleted, *this, a);
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineSourceChanged(ICoreWebView2*,
                                                ICoreWebView2SourceChangedEventArgs* a) {
  // IsNewDocument is read only when someone listens. If the read writes nothing, the handler gets
  // false.
  if (OnSourceChanged) {
    bool isNew = false;
    a->get_IsNewDocument(&isNew);
    OnSourceChanged(*this, isNew);
  }
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineHistoryChanged(ICoreWebView2*, IUnknown*) {
  if (OnHistoryChanged) OnHistoryChanged(*this);
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineContentLoading(ICoreWebView2*,
                                                 ICoreWebView2ContentLoadingEventArgs* a) {
  if (OnContentLoading) {
    bool errorPage = false;
    std::uint64_t id = 0;
    a->get_IsErrorPage(&errorPage);
    a->get_NavigationId(&id);
    OnContentLoading(*this, errorPage, id);
  }
  return S_OK;
}

// The title comes from DocumentTitle() at the moment of the event, because the engine's argument
// is a bare IUnknown with nothing to read.
HRESULT TCustomEdgeBrowser::EngineDocumentTitleChanged(ICoreWebView2*, IUnknown*) {
  if (OnDocumentTitleChanged) OnDocumentTitleChanged(*this, DocumentTitle());
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineNewWindowRequested(ICoreWebView2*,
                                                     ICoreWebView2NewWindowRequestedEventArgs* a) {
  RaiseWrapped(OnNewWindowRequested, *this, a);
  return S_OK;
}

// Frame navigations reuse the top-level argument interfaces, so RaiseWrapped and RaiseCompleted
// serve both kinds.
HRESULT TCustomEdgeBrowser::EngineFrameNavigationStarting(
    ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) {
  RaiseWrapped(OnFrameNavigationStarting, *this, a);
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineFrameNavigationCompleted(
    ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* a) {
  RaiseCompleted(OnFrameNavigationCompleted, *this, a);
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineWebResourceRequested(
    ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* a) {
  RaiseWrapped(OnWebResourceRequested, *this, a);
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineScriptDialogOpening(
    ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* a) {
  RaiseWrapped(OnScriptDialogOpening, *this, a);
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EnginePermissionRequested(
    ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* a) {
  RaiseWrapped(OnPermissionRequested, *this, a);
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineDownloadStarting(ICoreWebView2*,
                                                   ICoreWebView2DownloadStartingEventArgs* a) {
  RaiseWrapped(OnDownloadStarting, *this, a);
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineProcessFailed(ICoreWebView2*,
                                                ICoreWebView2ProcessFailedEventArgs* a) {
  if (OnProcessFailed) {
    // If the read writes nothing, the handler sees BrowserProcessExited, the starting value.
    ProcessFailedKind kind = ProcessFailedKind::BrowserProcessExited;
    a->get_ProcessFailedKind(&kind);
    OnProcessFailed(*this, kind);
  }
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineWebMessageReceived(ICoreWebView2*,
                                                     ICoreWebView2WebMessageReceivedEventArgs* a) {
  RaiseWrapped(OnWebMessageReceived, *this, a);
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineContainsFullScreenElementChanged(ICoreWebView2* sender,
                                                                   IUnknown*) {
  // Unlike the other handlers, this one checks both the sender and the read's result. A null
  // sender or a failed read raises nothing.
  bool contains = false;
  if (OnContainsFullScreenElementChanged && sender &&
      Succeeded(sender->get_ContainsFullScreenElement(&contains)))
    OnContainsFullScreenElementChanged(*this, contains);
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineWindowCloseRequested(ICoreWebView2*, IUnknown*) {
  if (OnWindowCloseRequested) OnWindowCloseRequested(*this);
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineZoomFactorChanged(ICoreWebView2Controller*, IUnknown*) {
  // The zoom is read from the control when the event arrives, not taken from the event's
  // arguments.
  if (OnZoomFactorChanged) OnZoomFactorChanged(*this, ZoomFactor());
  return S_OK;
}

// Moving the focus out of the page goes nowhere: the control has no siblings of its
// own to pass it to.
HRESULT TCustomEdgeBrowser::EngineMoveFocusRequested(ICoreWebView2Controller*,
                                                     ICoreWebView2MoveFocusRequestedEventArgs*) {
  return S_OK;
}

// FWebViewFocusEventActive is true only while DoEnter runs, so code reached from DoEnter can tell
// it came from this engine event.
HRESULT TCustomEdgeBrowser::EngineGotFocus(ICoreWebView2Controller*, IUnknown*) {
  FWebViewFocusEventActive = true;
  DoEnter();
  FWebViewFocusEventActive = false;
  return S_OK;
}

HRESULT TCustomEdgeBrowser::EngineLostFocus(ICoreWebView2Controller*, IUnknown*) {
  DoExit();
  return S_OK;
}

// Returns without marking the key handled, leaving it to the page, when RecordResultCode returns
// false for the kind, the key or the lParam. Modifiers are read without a check and stay 0 if
// nothing is written.
HRESULT TCustomEdgeBrowser::EngineAcceleratorKeyPressed(
    ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* a) {
  KeyEventKind kind{};
  std::uint32_t key = 0, modifiers = 0;
  std::int32_t lParam = 0;
  if (!RecordResultCode(a->get_KeyEventKind(&kind)) || !RecordResultCode(a->get_VirtualKey(&key)) ||
      !RecordResultCode(a->get_KeyEventLParam(&lParam)))
    return S_OK;
  a->get_Modifiers(&modifiers);
  // Key-up kinds go straight back to the page; only KeyDown and SystemKeyDown are offered to the
  // window's shortcuts.
  if (kind != KeyEventKind::KeyDown && kind != KeyEventKind::SystemKeyDown) return S_OK;
  // The window's shortcuts win over the page.
  if (FArea.ActivateWindowShortcut(key, (modifiers & 1) != 0, (modifiers & 2) != 0,
                                   (modifiers & 4) != 0))
    a->put_Handled(true);
  return S_OK;
}

}  // namespace kru
