/*
 * Drives the web view's asynchronous creation and wraps its calls. SetParent places the area and
 * calls CreateWebView, which asks the loader for an environment on a detached thread. The
 * environment's completion queues controller creation onto the main loop, and the controller's
 * completion fetches the web view and settings, registers events, resizes and opens any URL kept
 * by Navigate. Completions and queued steps hold only a weak reference to TShared and act only
 * while its Owner is set, which the destructor clears. Most calls store their result for
 * LastErrorCode through RecordResultCode, under TShared's lock.
 */
#include "shared/browser/edge_ex.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/engine/loader_client.h"
#include "platform/system/main_loop.h"
#include "platform/system/process_end.h"
#include "shared/strings/text_utils.h"

namespace kru {

// Each free function below loads the library from this path through LoaderClient::Load.
std::string WebView2LoaderPath;

HRESULT CreateCoreWebView2Environment(CreateEnvironmentCompletedHandler handler) {
  const engine::LoaderClient* loader = engine::LoaderClient::Load(WebView2LoaderPath);
  // Without a loaded library the handler is not called and E_FAIL is returned.
  return loader ? loader->CreateCoreWebView2Environment(handler) : E_FAIL;
}

HRESULT GetCoreWebView2BrowserVersionString(const std::string& browserExecutableFolder,
                                            std::string& version) {
  const engine::LoaderClient* loader = engine::LoaderClient::Load(WebView2LoaderPath);
  return loader ? loader->GetCoreWebView2BrowserVersionString(browserExecutableFolder, &version)
                : E_FAIL;
}

// Static, so one handler serves every control; it is used only from a queued step after controller
// creation fails and no OnCreateWebViewCompleted handler is set.
std::function<void(const EEdgeError&)> TCustomEdgeBrowser::OnUnhandledError =
    [](const EEdgeError& e) {
      std::fprintf(stderr, "%s (0x%08X)\n", e.what(), static_cast<unsigned>(e.ErrorCode()));
    };

struct TCustomEdgeBrowser::TShared {
  std::mutex Lock;  // guards LastErrorCode, which the creation worker writes too
  HRESULT LastErrorCode = S_OK;
  TCustomEdgeBrowser* Owner = nullptr;  // main thread only; nullptr once the control is gone
};

// The area's callbacks capture this; minimizing goes through HandleSysCommand, so a minimized
// window hides the web view and a restored one shows it again.
TCustomEdgeBrowser::TCustomEdgeBrowser()
    : FShared(std::make_shared<TShared>()),
      FArea({.Resized = [this] { Resize(); },
             .VisibilityChanged = [this](bool visible) { AreaVisibilityChanged(visible); },
             .MinimizedChanged =
                 [this](bool minimized) {
                   HandleSysCommand(minimized ? SC_MINIMIZE : SC_RESTORE);
                 }}) {
  // Worker threads and queued steps reach the control only through Owner, which is set here and
  // cleared in the destructor.
  FShared->Owner = this;
}

TCustomEdgeBrowser::~TCustomEdgeBrowser() {
  CloseWebView();
  FShared->Owner = nullptr;
}

void TCustomEdgeBrowser::SetParent(TNativeWidget parent) {
  // Creation starts only when PlaceIn reports true; CreateWebView ignores repeat calls.
  if (FArea.PlaceIn(parent)) CreateWebView();
}

// Every outcome, success included, overwrites the stored code, so LastErrorCode gives the most
// recent call's result, not the most recent failure.
bool TCustomEdgeBrowser::RecordResultCode(HRESULT hr) {
  std::lock_guard lock(FShared->Lock);
  FShared->LastErrorCode = hr;
  return Succeeded(hr);
}

HRESULT TCustomEdgeBrowser::LastErrorCode() const {
  std::lock_guard lock(FShared->Lock);
  return FShared->LastErrorCode;
}

bool TCustomEdgeBrowser::WebViewCreated() const {
  // The environment is set by the first completion, so this stays false until the controller's
  // completion has also fetched the web view and its settings.
  return FWebViewEnvironment && FWebViewController && FWebView && FWebViewSettings;
}

// The step sits in a shared TStep so that the main-loop lambda stays copyable. It runs only if the
// shared state still exists and has an Owner, so a step queued by a control that is gone is
// dropped.
void TCustomEdgeBrowser::Queue(std::function<void(TCustomEdgeBrowser&)> step) {
  struct TStep {
    std::weak_ptr<TShared> Shared;
    std::function<void(TCustomEdgeBrowser&)> Run;
  };
  auto queued = std::make_shared<TStep>(TStep{FShared, std::move(step)});
  RunOnMainLoop([queued] {
    if (auto shared = queued->Shared.lock(); shared && shared->Owner) queued->Run(*shared->Owner);
  });
}

void TCustomEdgeBrowser::CreateWebView() {
  // A call while creating, or once the web view exists, does nothing; a Failed state allows a new
  // attempt.
  if (FWebView || FBrowserControlState == TBrowserControlState::Creating) return;
  FBrowserControlState = TBrowserControlState::Creating;
  InitializeWebView(true);
}

void TCustomEdgeBrowser::ReinitializeWebView() {
  // Runs the request on the calling thread and leaves the state as it is rather than setting
  // Creating.
  InitializeWebView(false);
}

void TCustomEdgeBrowser::InitializeWebView(bool onWorker) {
  // An existing web view is closed first, so a new one replaces it; the size ratio goes back to 1.
  CloseWebView();
  FSizeRatio = 1.0;
  FWebViewFocusEventActive = false;
  std::weak_ptr<TShared> weak = FShared;
  CreateEnvironmentCompletedHandler completed = [weak](HRESULT result,
                                                       ICoreWebView2Environment* environment) {
    if (auto shared = weak.lock(); shared && shared->Owner)
      return shared->Owner->CreateEnvironmentCompleted(result, environment);
    return S_OK;
  };
  // The environment is requested off the main thread; everything after that
  // comes back to it.
  // The library is loaded here, on the main thread: loading it elsewhere while
  // the toolkit runs can deadlock (the dynamic loader's lock against GModule's,
  // taken by the engine's libraries as they initialise).
  const engine::LoaderClient* loader = engine::LoaderClient::Load(WebView2LoaderPath);
  // The worker records the request's own result: success only means the request was accepted, and
  // the environment arrives later through completed. A failure is reported through the main loop,
  // where RaiseCreationFailure calls the user's handler.
  auto request = [weak, completed, loader]() {
    const HRESULT hr = loader ? loader->CreateCoreWebView2Environment(completed) : E_FAIL;
    auto shared = weak.lock();
    if (!shared) return;
    {
      std::lock_guard lock(shared->Lock);
      shared->LastErrorCode = hr;
    }
    if (Failed(hr)) {
      RunOnMainLoop([weak, hr] {
        if (auto s = weak.lock(); s && s->Owner) s->Owner->RaiseCreationFailure(hr);
      });
    }
  };
  if (onWorker) {
    // Detached: it holds only weak references and the loader pointer, so it may outlive the
    // control.
    std::thread(request).detach();
  } else {
    request();
  }
}

void TCustomEdgeBrowser::RaiseCreationFailure(HRESULT hr) {
  FBrowserControlState = TBrowserControlState::Failed;
  if (OnCreateWebViewCompleted) OnCreateWebViewCompleted(*this, hr);
}

HRESULT TCustomEdgeBrowser::CreateEnvironmentCompleted(HRESULT result,
                                                       ICoreWebView2Environment* environment) {
  // A success code that comes with a null environment still counts as a failure.
  if (RecordResultCode(result) && environment) {
    FWebViewEnvironment = environment;
    // Controller creation is queued onto the main loop rather than run inside this completion; it
    // uses the environment stored just above.
    Queue([](TCustomEdgeBrowser& self) {
      std::weak_ptr<TShared> weak = self.FShared;
      const HRESULT hr = self.FWebViewEnvironment->CreateCoreWebView2Controller(
          self.FArea.Widget(), [weak](HRESULT r, ICoreWebView2Controller* controller) {
            if (auto shared = weak.lock(); shared && shared->Owner)
              return shared->Owner->CreateCoreWebView2ControllerCompleted(r, controller);
            return S_OK;
          });
      if (!self.RecordResultCode(hr)) self.RaiseCreationFailure(hr);
    });
  } else {
    // E_POINTER stands for a success code without an environment, so the failure handler never
    // receives a success code.
    const HRESULT hr = Failed(result) ? result : E_POINTER;
    Queue([hr](TCustomEdgeBrowser& self) { self.RaiseCreationFailure(hr); });
  }
  // The engine always gets S_OK; the outcome reaches the control through the queued step.
  return S_OK;
}

HRESULT TCustomEdgeBrowser::CreateCoreWebView2ControllerCompleted(
    HRESULT result, ICoreWebView2Controller* controller) {
  // Controller, web view and settings must each be fetched successfully and be non-null. The first
  // failure stops the chain, and its code stays in LastErrorCode.
  bool ok = RecordResultCode(result) && controller;
  if (ok) {
    FWebViewController = controller;
    ok = RecordResultCode(FWebViewController->get_CoreWebView2(FWebView.put())) && FWebView &&
         RecordResultCode(FWebView->get_Settings(FWebViewSettings.put())) && FWebViewSettings;
  }
  if (ok) {
    FBrowserControlState = TBrowserControlState::Created;
    // The handler runs after the state becomes Created, but before events are registered and
    // before any kept URL is opened.
    if (OnCreateWebViewCompleted) OnCreateWebViewCompleted(*this, result);
    if (FWebView && FWebViewController) RegisterEventHandlers();
    Resize();
    // A URL given to Navigate before the web view existed is opened now.
    if (!FLastURL.empty()) Navigate(FLastURL);
  } else {
    FBrowserControlState = TBrowserControlState::Failed;
    HRESULT code = LastErrorCode();
    // A success code that came with a null interface is reported as E_FAIL.
    if (Succeeded(code)) code = E_FAIL;
    if (OnCreateWebViewCompleted) {
      OnCreateWebViewCompleted(*this, code);
    } else {
      // Only reached when no creation handler is set.
      Queue([code](TCustomEdgeBrowser&) {
        if (OnUnhandledError)
          OnUnhandledError(EEdgeError("Failed to create Edge browser control", code));
      });
    }
  }
  return S_OK;
}

void TCustomEdgeBrowser::CloseWebView() {
  if (FWebView) {
    UnregisterWebViewEventHandlers();
    // Only tokens are kept, so each CDP subscription's receiver is looked up again by name and its
    // handler removed before the web view is released.
    for (const auto& [name, token] : FDevToolsProtocolEventReceivedTokenMap) {
      ComPtr<ICoreWebView2DevToolsProtocolEventReceiver> receiver;
      if (Succeeded(FWebView->GetDevToolsProtocolEventReceiver(name, receiver.put())) && receiver)
        receiver->remove_DevToolsProtocolEventReceived(token);
    }
    FDevToolsProtocolEventReceivedTokenMap.clear();
    FWebView.reset();
  }
  if (FWebViewController) {
    UnregisterControllerEventHandlers();
    FWebViewController->Close();
    FWebViewController.reset();
  }
}

void TCustomEdgeBrowser::ReinitializeWebViewWithNewBrowser() {
  CloseBrowserProcess();
  ReinitializeWebView();
}

void TCustomEdgeBrowser::CloseBrowserProcess() {
  // The process ID is read before closing, because BrowserProcessID returns 0 once FWebView is
  // gone; EndProcessWithin then gets a 2000 ms limit.
  const std::uint32_t pid = BrowserProcessID();
  CloseWebView();
  EndProcessWithin(pid, std::chrono::milliseconds(2000));
}

bool TCustomEdgeBrowser::Navigate(const std::string& url) {
  if (FWebView) return RecordResultCode(FWebView->Navigate(url));
  // Kept for when the web view exists; blank means up to and including the space.
  const bool blank = std::all_of(url.begin(), url.end(),
                                 [](char c) { return static_cast<unsigned char>(c) <= ' '; });
  if (!blank) FLastURL = url;
  return false;
}

bool TCustomEdgeBrowser::NavigateToString(const std::string& htmlContent) {
  return FWebView && RecordResultCode(FWebView->NavigateToString(htmlContent));
}

void TCustomEdgeBrowser::ExecuteScript(const std::string& javaScript) {
  if (!FWebView) return;
  std::weak_ptr<TShared> weak = FShared;
  // The result goes to the control's OnExecuteScript only if the control still exists when the
  // engine answers.
  FWebView->ExecuteScript(javaScript, [weak](HRESULT errorCode, const std::string& json) {
    if (auto shared = weak.lock(); shared && shared->Owner && shared->Owner->OnExecuteScript)
      shared->Owner->OnExecuteScript(*shared->Owner, errorCode, json);
    return S_OK;
  });
}

void TCustomEdgeBrowser::ExecuteScript(
    const std::string& javaScript,
    std::function<void(HRESULT errorCode, const std::string& resultAsJson)> completed) {
  if (!FWebView) return;
  FWebView->ExecuteScript(
      javaScript, [completed = std::move(completed)](HRESULT errorCode, const std::string& json) {
        if (completed) completed(errorCode, json);
        return S_OK;
      });
}

void TCustomEdgeBrowser::GoBack() {
  if (FWebView) RecordResultCode(FWebView->GoBack());
}
void TCustomEdgeBrowser::GoForward() {
  if (FWebView) RecordResultCode(FWebView->GoForward());
}
void TCustomEdgeBrowser::Refresh() {
  if (FWebView) RecordResultCode(FWebView->Reload());
}
void TCustomEdgeBrowser::Stop() {
  if (FWebView) RecordResultCode(FWebView->Stop());
}

void TCustomEdgeBrowser::AddWebResourceRequestedFilter(const std::string& url,
                                                       WebResourceContext resourceContext) {
  if (FWebView) RecordResultCode(FWebView->AddWebResourceRequestedFilter(url, resourceContext));
}

void TCustomEdgeBrowser::RemoveWebResourceRequestedFilter(const std::string& url,
                                                          WebResourceContext resourceContext) {
  if (FWebView) RecordResultCode(FWebView->RemoveWebResourceRequestedFilter(url, resourceContext));
}

void TCustomEdgeBrowser::CapturePreview(const std::string& fileName, TPreviewFormat format) {
  if (!FWebView) {
    if (OnCapturePreviewCompleted) OnCapturePreviewCompleted(*this, E_FAIL);
    return;
  }
  {
    // The file is created or truncated first, so an unwritable path fails at once with
    // E_ACCESSDENIED; OnCapturePreviewCompleted is not called in that case.
    std::ofstream create(fileName, std::ios::binary | std::ios::trunc);
    if (!create) {
      RecordResultCode(E_ACCESSDENIED);
      return;
    }
  }
  // The image goes to memory first and is written to the file only in the completion; the lambda
  // holds the stream, so it lives until then.
  auto stream = MakeCom<MemoryStream>();
  std::weak_ptr<TShared> weak = FShared;
  RecordResultCode(FWebView->CapturePreview(
      static_cast<CapturePreviewImageFormat>(format), stream.get(),
      [weak, stream, fileName](HRESULT errorCode) {
        if (Succeeded(errorCode)) {
          std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
          out.write(reinterpret_cast<const char*>(stream->bytes().data()),
                    static_cast<std::streamsize>(stream->bytes().size()));
          // A failed write turns a successful capture into E_FAIL for the handler.
          if (!out) errorCode = E_FAIL;
        }
        if (auto shared = weak.lock();
            shared && shared->Owner && shared->Owner->OnCapturePreviewCompleted)
          shared->Owner->OnCapturePreviewCompleted(*shared->Owner, errorCode);
        return S_OK;
      }));
}

void TCustomEdgeBrowser::CapturePreview(ICoreWebView2Stream* stream, TPreviewFormat format) {
  if (!FWebView || !stream) {
    // A null stream with a live web view reports E_POINTER; no web view reports E_FAIL.
    if (OnCapturePreviewCompleted) OnCapturePreviewCompleted(*this, FWebView ? E_POINTER : E_FAIL);
    return;
  }
  std::weak_ptr<TShared> weak = FShared;
  // Holds a reference to the caller's stream until the completion has run.
  ComPtr<ICoreWebView2Stream> keep(stream);
  RecordResultCode(FWebView->CapturePreview(
      static_cast<CapturePreviewImageFormat>(format), stream, [weak, keep](HRESULT errorCode) {
        if (auto shared = weak.lock();
            shared && shared->Owner && shared->Owner->OnCapturePreviewCompleted)
          shared->Owner->OnCapturePreviewCompleted(*shared->Owner, errorCode);
        return S_OK;
      }));
}

void TCustomEdgeBrowser::SubscribeToCDPEvent(const std::string& cdpEventName) {
  if (!FWebView) return;
  ComPtr<ICoreWebView2DevToolsProtocolEventReceiver> receiver;
  if (!RecordResultCode(FWebView->GetDevToolsProtocolEventReceiver(cdpEventName, receiver.put())) ||
      !receiver)
    return;
  // Subscribing again to the same event removes the earlier handler first, so each name keeps one
  // registration in the map.
  if (auto it = FDevToolsProtocolEventReceivedTokenMap.find(cdpEventName);
      it != FDevToolsProtocolEventReceivedTokenMap.end())
    receiver->remove_DevToolsProtocolEventReceived(it->second);
  EventRegistrationToken token;
  receiver->add_DevToolsProtocolEventReceived(
      [this, cdpEventName](ICoreWebView2*, ICoreWebView2DevToolsProtocolEventReceivedEventArgs* a) {
        if (OnDevToolsProtocolEventReceived) {
          std::string json;
          a->get_ParameterObjectAsJson(&json);
          OnDevToolsProtocolEventReceived(*this, cdpEventName, json);
        }
        return S_OK;
      },
      &token);
  FDevToolsProtocolEventReceivedTokenMap[cdpEventName] = token;
}

void TCustomEdgeBrowser::SetFocus() {
  FArea.GrabFocus();
  if (FWebViewController) FWebViewController->MoveFocus(MoveFocusReason::Programmatic);
}

void TCustomEdgeBrowser::DoEnter() {
  if (OnEnter) OnEnter(*this);
  // Focus moves into the web view on entry unless FWebViewFocusEventActive is set.
  if (!FWebViewFocusEventActive && FWebViewController)
    FWebViewController->MoveFocus(MoveFocusReason::Programmatic);
}

void TCustomEdgeBrowser::DoExit() {
  if (OnExit) OnExit(*this);
}

void TCustomEdgeBrowser::HandleSysCommand(unsigned command) {
  if (!FWebViewController) return;
  if (command == SC_MINIMIZE) FWebViewController->put_IsVisible(false);
  if (command == SC_RESTORE) FWebViewController->put_IsVisible(true);
}

void TCustomEdgeBrowser::Resize() {
  if (!FWebViewController) return;
  const int width = FArea.Width();
  const int height = FArea.Height();
  RECT bounds;
  // The bounds are the area's size scaled by FSizeRatio: an 800x600 area with a ratio of 1.25
  // gives right 1000 and bottom 750.
  bounds.right = static_cast<std::int32_t>(width * FSizeRatio);
  bounds.bottom = static_cast<std::int32_t>(height * FSizeRatio);
  RecordResultCode(FWebViewController->put_Bounds(bounds));
}

void TCustomEdgeBrowser::SetSizeRatio(double ratio) {
  FSizeRatio = ratio;
  Resize();
}

void TCustomEdgeBrowser::AreaVisibilityChanged(bool visible) {
  if (FWebViewController) FWebViewController->put_IsVisible(visible);
}

std::string TCustomEdgeBrowser::BrowserVersionInfo() {
  std::string version;
  HRESULT hr;
  if (FWebView && FWebViewEnvironment) {
    hr = FWebViewEnvironment->get_BrowserVersionString(&version);
  } else {
    // Without a web view, the loader's version query with an empty folder is used instead; on
    // failure the result is an empty string.
    hr = GetCoreWebView2BrowserVersionString({}, version);
  }
  return RecordResultCode(hr) ? version : std::string();
}

std::uint32_t TCustomEdgeBrowser::BrowserProcessID() {
  std::uint32_t pid = 0;
  // Gives 0 when there is no web view or the query fails.
  if (FWebView && Failed(FWebView->get_BrowserProcessId(&pid))) pid = 0;
  return pid;
}

bool TCustomEdgeBrowser::CanGoBack() {
  bool value = false;
  return FWebView && RecordResultCode(FWebView->get_CanGoBack(&value)) && value;
}

bool TCustomEdgeBrowser::CanGoForward() {
  bool value = false;
  return FWebView && RecordResultCode(FWebView->get_CanGoForward(&value)) && value;
}

bool TCustomEdgeBrowser::ContainsFullScreenElement() {
  bool value = false;
  return FWebView && RecordResultCode(FWebView->get_ContainsFullScreenElement(&value)) && value;
}

std::string TCustomEdgeBrowser::DocumentTitle() {
  std::string title;
  if (!FWebView || !RecordResultCode(FWebView->get_DocumentTitle(&title))) return {};
  return title;
}

std::string TCustomEdgeBrowser::LocationURL() {
  std::string uri;
  if (!FWebView || !RecordResultCode(FWebView->get_Source(&uri))) return {};
  // about:blank, in any letter case, counts as no location.
  return EqualsNoCase(uri, "about:blank") ? std::string() : uri;
}

double TCustomEdgeBrowser::ZoomFactor() {
  double factor = 0;
  // 0 means there is no controller or the query failed.
  if (!FWebViewController || !RecordResultCode(FWebViewController->get_ZoomFactor(&factor)))
    return 0;
  return factor;
}

void TCustomEdgeBrowser::SetZoomFactor(double factor) {
  if (FWebViewController) RecordResultCode(FWebViewController->put_ZoomFactor(factor));
}

ICoreWebView2Settings* TCustomEdgeBrowser::RequireSettings() {
  // The settings accessors throw here rather than return a default.
  if (!FWebViewSettings) throw EEdgeError("WebView2 not instantiated", E_FAIL);
  return FWebViewSettings.get();
}

bool TCustomEdgeBrowser::GetSetting(HRESULT (ICoreWebView2Settings::*getter)(bool*)) {
  bool value = false;
  // A failed getter throws the same "not instantiated" error, while PutSetting only records a
  // failure.
  if (!RecordResultCode((RequireSettings()->*getter)(&value)))
    throw EEdgeError("WebView2 not instantiated", E_FAIL);
  return value;
}

void TCustomEdgeBrowser::PutSetting(HRESULT (ICoreWebView2Settings::*setter)(bool), bool value) {
  RecordResultCode((RequireSettings()->*setter)(value));
}

bool TCustomEdgeBrowser::ScriptEnabled() {
  return GetSetting(&ICoreWebView2Settings::get_IsScriptEnabled);
}
void TCustomEdgeBrowser::SetScriptEnabled(bool v) {
  PutSetting(&ICoreWebView2Settings::put_IsScriptEnabled, v);
}
bool TCustomEdgeBrowser::WebMessageEnabled() {
  return GetSetting(&ICoreWebView2Settings::get_IsWebMessageEnabled);
}
void TCustomEdgeBrowser::SetWebMessageEnabled(bool v) {
  PutSetting(&ICoreWebView2Settings::put_IsWebMessageEnabled, v);
}
bool TCustomEdgeBrowser::DefaultScriptDialogsEnabled() {
  return GetSetting(&ICoreWebView2Settings::get_AreDefaultScriptDialogsEnabled);
}
void TCustomEdgeBrowser::SetDefaultScriptDialogsEnabled(bool v) {
  PutSetting(&ICoreWebView2Settings::put_AreDefaultScriptDialogsEnabled, v);
}
bool TCustomEdgeBrowser::StatusBarEnabled() {
  return GetSetting(&ICoreWebView2Settings::get_IsStatusBarEnabled);
}
void TCustomEdgeBrowser::SetStatusBarEnabled(bool v) {
  PutSetting(&ICoreWebView2Settings::put_IsStatusBarEnabled, v);
}
bool TCustomEdgeBrowser::DevToolsEnabled() {
  return GetSetting(&ICoreWebView2Settings::get_AreDevToolsEnabled);
}
void TCustomEdgeBrowser::SetDevToolsEnabled(bool v) {
  PutSetting(&ICoreWebView2Settings::put_AreDevToolsEnabled, v);
}
bool TCustomEdgeBrowser::DefaultContextMenusEnabled() {
  return GetSetting(&ICoreWebView2Settings::get_AreDefaultContextMenusEnabled);
}
void TCustomEdgeBrowser::SetDefaultContextMenusEnabled(bool v) {
  PutSetting(&ICoreWebView2Settings::put_AreDefaultContextMenusEnabled, v);
}
bool TCustomEdgeBrowser::ZoomControlEnabled() {
  return GetSetting(&ICoreWebView2Settings::get_IsZoomControlEnabled);
}
void TCustomEdgeBrowser::SetZoomControlEnabled(bool v) {
  PutSetting(&ICoreWebView2Settings::put_IsZoomControlEnabled, v);
}
bool TCustomEdgeBrowser::BuiltInErrorPageEnabled() {
  return GetSetting(&ICoreWebView2Settings::get_IsBuiltInErrorPageEnabled);
}
void TCustomEdgeBrowser::SetBuiltInErrorPageEnabled(bool v) {
  PutSetting(&ICoreWebView2Settings::put_IsBuiltInErrorPageEnabled, v);
}

}  // namespace kru
