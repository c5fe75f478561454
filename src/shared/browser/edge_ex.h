#pragma once
// The browser control: one engine web view hosted in an area of ours (TBrowserArea).
// The engine is reached only through the loader library, which is dlopen()ed
// from WebView2LoaderPath; nothing here links the engine itself.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/engine/webview2.h"
#include "platform/ui/browser_area.h"
#include "platform/ui/native_handle.h"

namespace kru {

// Full path of the loader library; set by the start-up before any control is created.
extern std::string WebView2LoaderPath;

// Loader exports, called through the library at WebView2LoaderPath. E_FAIL
// when the library cannot be loaded or lacks the export. Call them on the main
// thread: loading the library while the toolkit runs elsewhere can deadlock.
HRESULT CreateCoreWebView2Environment(CreateEnvironmentCompletedHandler handler);
// version: the engine's version text.
HRESULT GetCoreWebView2BrowserVersionString(const std::string& browserExecutableFolder,
                                            std::string& version);

class EEdgeError : public std::runtime_error {
 public:
  EEdgeError(const std::string& message, HRESULT errorCode)
      : std::runtime_error(message), FErrorCode(errorCode) {}
  HRESULT ErrorCode() const { return FErrorCode; }
  int HelpContext() const { return 0; }

 private:
  HRESULT FErrorCode;
};

// Event arguments: each wraps the engine's arguments interface, valid only
// while the handler runs.
template <class I>
class TEdgeEventArgs {
 public:
  explicit TEdgeEventArgs(I* args) : FArgsInterface(args) {}
  I* ArgsInterface() const { return FArgsInterface.get(); }

 private:
  ComPtr<I> FArgsInterface;
};

using TNavigationStartingEventArgs = TEdgeEventArgs<ICoreWebView2NavigationStartingEventArgs>;
using TNewWindowRequestedEventArgs = TEdgeEventArgs<ICoreWebView2NewWindowRequestedEventArgs>;
using TPermissionRequestedEventArgs = TEdgeEventArgs<ICoreWebView2PermissionRequestedEventArgs>;
using TScriptDialogOpeningEventArgs = TEdgeEventArgs<ICoreWebView2ScriptDialogOpeningEventArgs>;
using TWebMessageReceivedEventArgs = TEdgeEventArgs<ICoreWebView2WebMessageReceivedEventArgs>;
using TWebResourceRequestedEventArgs = TEdgeEventArgs<ICoreWebView2WebResourceRequestedEventArgs>;
using TDownloadStartingEventArgs = TEdgeEventArgs<ICoreWebView2DownloadStartingEventArgs>;

class TCustomEdgeBrowser;

using TWebViewStatusEvent = std::function<void(TCustomEdgeBrowser&, HRESULT)>;
using TExecuteScriptEvent = std::function<void(TCustomEdgeBrowser&, HRESULT, const std::string&)>;
using TDocumentTitleChangedEvent = std::function<void(TCustomEdgeBrowser&, const std::string&)>;
using TNavigationStartingEvent =
    std::function<void(TCustomEdgeBrowser&, TNavigationStartingEventArgs&)>;
using TNavigationCompletedEvent = std::function<void(TCustomEdgeBrowser&, bool, WebErrorStatus)>;
using TContentLoadingEvent = std::function<void(TCustomEdgeBrowser&, bool, std::uint64_t)>;
using TSourceChangedEvent = std::function<void(TCustomEdgeBrowser&, bool)>;
using THistoryChangedEvent = std::function<void(TCustomEdgeBrowser&)>;
using TNewWindowRequestedEvent =
    std::function<void(TCustomEdgeBrowser&, TNewWindowRequestedEventArgs&)>;
using TPermissionRequestedEvent =
    std::function<void(TCustomEdgeBrowser&, TPermissionRequestedEventArgs&)>;
using TScriptDialogOpeningEvent =
    std::function<void(TCustomEdgeBrowser&, TScriptDialogOpeningEventArgs&)>;
using TWebMessageReceivedEvent =
    std::function<void(TCustomEdgeBrowser&, TWebMessageReceivedEventArgs&)>;
using TWebResourceRequestedEvent =
    std::function<void(TCustomEdgeBrowser&, TWebResourceRequestedEventArgs&)>;
using TProcessFailedEvent = std::function<void(TCustomEdgeBrowser&, ProcessFailedKind)>;
using TDownloadStartingEvent =
    std::function<void(TCustomEdgeBrowser&, TDownloadStartingEventArgs&)>;
using TContainsFullScreenElementChangedEvent = std::function<void(TCustomEdgeBrowser&, bool)>;
using TDevToolsProtocolEventReceivedEvent =
    std::function<void(TCustomEdgeBrowser&, const std::string&, const std::string&)>;
using TZoomFactorChangedEvent = std::function<void(TCustomEdgeBrowser&, double)>;
using TBrowserNotifyEvent = std::function<void(TCustomEdgeBrowser&)>;

// Window-manager commands the control reacts to (HandleSysCommand), with the values
// Windows gives them; where <windows.h> came first its macros stand in.
#ifndef SC_MINIMIZE
inline constexpr unsigned SC_MINIMIZE = 0xF020;
#endif
#ifndef SC_RESTORE
inline constexpr unsigned SC_RESTORE = 0xF120;
#endif

class TCustomEdgeBrowser {
 public:
  // "None" would clash with the X11 macro of that name.
  enum class TBrowserControlState { NotCreated, Creating, Created, Failed };
  enum class TPreviewFormat { PNG = 0, JPEG = 1 };

  TCustomEdgeBrowser();
  virtual ~TCustomEdgeBrowser();
  TCustomEdgeBrowser(const TCustomEdgeBrowser&) = delete;
  TCustomEdgeBrowser& operator=(const TCustomEdgeBrowser&) = delete;

  // The control's window: it expands to fill what it is placed in; the web view sits
  // inside it.
  TNativeWidget Widget() const { return FArea.Widget(); }
  // Places the control in the container `parent` (nullptr takes it out) and, with a
  // parent, starts creating the web view.
  void SetParent(TNativeWidget parent);

  void CreateWebView();
  void CloseWebView();
  void ReinitializeWebView();
  void ReinitializeWebViewWithNewBrowser();
  void CloseBrowserProcess();

  bool Navigate(const std::string& url);
  bool NavigateToString(const std::string& htmlContent);
  void ExecuteScript(const std::string& javaScript);
  // The same, and `completed` gets the outcome instead of OnExecuteScript; it may run after
  // the control is gone, and never runs without a web view.
  void ExecuteScript(
      const std::string& javaScript,
      std::function<void(HRESULT errorCode, const std::string& resultAsJson)> completed);
  void GoBack();
  void GoForward();
  void Refresh();
  void Stop();
  void AddWebResourceRequestedFilter(const std::string& url, WebResourceContext resourceContext);
  void RemoveWebResourceRequestedFilter(const std::string& url, WebResourceContext resourceContext);
  // The preview is written when the engine completes it; OnCapturePreviewCompleted
  // reports the outcome. Without a web view the completion reports E_FAIL at once.
  void CapturePreview(const std::string& fileName, TPreviewFormat format = TPreviewFormat::PNG);
  void CapturePreview(ICoreWebView2Stream* stream, TPreviewFormat format = TPreviewFormat::PNG);
  void SubscribeToCDPEvent(const std::string& cdpEventName);
  void SetFocus();
  // SC_MINIMIZE hides the web view, SC_RESTORE shows it; other commands change nothing.
  void HandleSysCommand(unsigned command);

  TBrowserControlState BrowserControlState() const { return FBrowserControlState; }
  bool WebViewCreated() const;
  HRESULT LastErrorCode() const;
  const std::string& LastURL() const { return FLastURL; }
  void SetLastURL(const std::string& url) { FLastURL = url; }
  std::string BrowserVersionInfo();
  std::uint32_t BrowserProcessID();
  bool CanGoBack();
  bool CanGoForward();
  bool ContainsFullScreenElement();
  std::string DocumentTitle();
  std::string LocationURL();
  double SizeRatio() const { return FSizeRatio; }
  void SetSizeRatio(double ratio);
  double ZoomFactor();
  void SetZoomFactor(double factor);

  // Settings of the web view; EEdgeError "WebView2 not instantiated" before it exists.
  bool ScriptEnabled();
  void SetScriptEnabled(bool value);
  bool WebMessageEnabled();
  void SetWebMessageEnabled(bool value);
  bool DefaultScriptDialogsEnabled();
  void SetDefaultScriptDialogsEnabled(bool value);
  bool StatusBarEnabled();
  void SetStatusBarEnabled(bool value);
  bool DevToolsEnabled();
  void SetDevToolsEnabled(bool value);
  bool DefaultContextMenusEnabled();
  void SetDefaultContextMenusEnabled(bool value);
  bool ZoomControlEnabled();
  void SetZoomControlEnabled(bool value);
  bool BuiltInErrorPageEnabled();
  void SetBuiltInErrorPageEnabled(bool value);

  ICoreWebView2* DefaultInterface() const { return FWebView.get(); }
  ICoreWebView2Controller* ControllerInterface() const { return FWebViewController.get(); }
  ICoreWebView2Environment* EnvironmentInterface() const { return FWebViewEnvironment.get(); }
  ICoreWebView2Settings* SettingsInterface() const { return FWebViewSettings.get(); }

  // Raised when creation fails and nobody handles OnCreateWebViewCompleted. The
  // default writes the message to standard error (an exception cannot leave a
  // main-loop callback).
  static std::function<void(const EEdgeError&)> OnUnhandledError;

  TWebViewStatusEvent OnCapturePreviewCompleted;
  TContainsFullScreenElementChangedEvent OnContainsFullScreenElementChanged;
  TContentLoadingEvent OnContentLoading;
  TWebViewStatusEvent OnCreateWebViewCompleted;
  TDevToolsProtocolEventReceivedEvent OnDevToolsProtocolEventReceived;
  // Without a handler that names a file, nothing is downloaded.
  TDownloadStartingEvent OnDownloadStarting;
  TDocumentTitleChangedEvent OnDocumentTitleChanged;
  TExecuteScriptEvent OnExecuteScript;
  TNavigationStartingEvent OnFrameNavigationStarting;
  TNavigationCompletedEvent OnFrameNavigationCompleted;
  THistoryChangedEvent OnHistoryChanged;
  TNavigationStartingEvent OnNavigationStarting;
  TNavigationCompletedEvent OnNavigationCompleted;
  TNewWindowRequestedEvent OnNewWindowRequested;
  TPermissionRequestedEvent OnPermissionRequested;
  TProcessFailedEvent OnProcessFailed;
  TScriptDialogOpeningEvent OnScriptDialogOpening;
  TSourceChangedEvent OnSourceChanged;
  TWebMessageReceivedEvent OnWebMessageReceived;
  TWebResourceRequestedEvent OnWebResourceRequested;
  TBrowserNotifyEvent OnWindowCloseRequested;
  TZoomFactorChangedEvent OnZoomFactorChanged;
  // Keyboard focus entering and leaving the control (the web view included).
  TBrowserNotifyEvent OnEnter;
  TBrowserNotifyEvent OnExit;

 protected:
  virtual void DoEnter();
  virtual void DoExit();
  virtual void Resize();

 private:
  struct TShared;  // state the creation worker and queued steps share with the control

  bool RecordResultCode(HRESULT hr);
  void InitializeWebView(bool onWorker);
  HRESULT CreateEnvironmentCompleted(HRESULT result, ICoreWebView2Environment* environment);
  HRESULT CreateCoreWebView2ControllerCompleted(HRESULT result,
                                                ICoreWebView2Controller* controller);
  void RegisterEventHandlers();
  void UnregisterWebViewEventHandlers();
  void UnregisterControllerEventHandlers();
  void Queue(std::function<void(TCustomEdgeBrowser&)> step);
  void RaiseCreationFailure(HRESULT hr);
  ICoreWebView2Settings* RequireSettings();
  bool GetSetting(HRESULT (ICoreWebView2Settings::*getter)(bool*));
  void PutSetting(HRESULT (ICoreWebView2Settings::*setter)(bool), bool value);
  void AreaVisibilityChanged(bool visible);

  TBrowserControlState FBrowserControlState = TBrowserControlState::NotCreated;
  ComPtr<ICoreWebView2Environment> FWebViewEnvironment;
  ComPtr<ICoreWebView2Controller> FWebViewController;
  ComPtr<ICoreWebView2> FWebView;
  ComPtr<ICoreWebView2Settings> FWebViewSettings;
  double FSizeRatio = 1.0;
  bool FWebViewFocusEventActive = false;
  std::string FLastURL;
  std::shared_ptr<TShared> FShared;

  // Per engine event of webview2.h's lists: the control's reaction (Engine<Name>, in
  // edge_ex_events.cpp) and the token of its registration (F<Name>Token).
#define KRU_EDGE_EVENT(Name, Handler)                              \
  HRESULT Engine##Name(EventHandlerTypes<Handler>::Sender* sender, \
                       EventHandlerTypes<Handler>::Args* args);    \
  EventRegistrationToken F##Name##Token;
  KRU_WEBVIEW2_EVENTS(KRU_EDGE_EVENT)
  KRU_CONTROLLER_EVENTS(KRU_EDGE_EVENT)
#undef KRU_EDGE_EVENT
  std::map<std::string, EventRegistrationToken> FDevToolsProtocolEventReceivedTokenMap;

  // Last, so that it goes first: its notifications reach a control still whole.
  TBrowserArea FArea;
};

// The control as forms place it; it adds no behaviour.
class TEdgeBrowser : public TCustomEdgeBrowser {};

}  // namespace kru
