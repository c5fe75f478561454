#pragma once
// The form that carries the browser: the browser control above a thin
// progress bar. When the web view is ready it adds the document script,
// applies the settings, serves "file:///" requests from the application
// archive and opens the start page.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/browser_frame.h"
#include "shared/browser/edge_ex.h"

namespace kru {

class TZipArchive;

class TBrowserForm {
 public:
  TBrowserForm();
  ~TBrowserForm();
  TBrowserForm(const TBrowserForm&) = delete;
  TBrowserForm& operator=(const TBrowserForm&) = delete;

  // The form's widget (a vertical box that expands in both directions):
  // add it to the container it should fill.
  TNativeWidget Widget() const { return FFrame.Widget(); }
  TEdgeBrowser& EdgeBrowser() const { return *FEdgeBrowser; }
  TNativeWidget ProgressBar() const { return FFrame.ProgressBar(); }
  TBrowserFrame& Frame() { return FFrame; }

  // Not owned; must outlive the form.
  const TZipArchive* ExeZip() const { return FExeZip; }
  void SetExeZip(const TZipArchive* zip);
  bool IsRuntime() const { return FIsRuntime; }
  void SetIsRuntime(bool value) { FIsRuntime = value; }
  const std::string& RuntimeAppID() const { return FRuntimeAppID; }
  void SetRuntimeAppID(const std::string& value) { FRuntimeAppID = value; }
  bool WithExternal() const { return FWithExternal; }
  void SetWithExternal(bool value) { FWithExternal = value; }
  const std::string& AppDirName() const { return FAppDirName; }
  void SetAppDirName(const std::string& value) { FAppDirName = value; }
  const std::string& AppDirPath() const { return FAppDirPath; }
  void SetAppDirPath(const std::string& value) { FAppDirPath = value; }
  bool AllowDebug() const { return FAllowDebug; }
  void SetAllowDebug(bool value) { FAllowDebug = value; }
  bool AllowZoom() const { return FAllowZoom; }
  void SetAllowZoom(bool value) { FAllowZoom = value; }
  bool AllowContextMenu() const { return FAllowContextMenu; }
  // App/AllowNavigateAway: the person's click on a link to an outside web page replaces the
  // application in the window; otherwise the page opens in the user's browser and the
  // application stays.
  bool AllowNavigateAway() const { return FAllowNavigateAway; }
  void SetAllowNavigateAway(bool value) { FAllowNavigateAway = value; }
  void SetAllowContextMenu(bool value) { FAllowContextMenu = value; }
  const std::string& WebviewJavascript() const { return FWebviewJavascript; }
  void SetWebviewJavascript(const std::string& value) { FWebviewJavascript = value; }
  const std::string& StartPageURL() const { return FStartPageURL; }
  void SetStartPageURL(const std::string& value) { FStartPageURL = value; }
  bool HandleRequests() const { return FHandleRequests; }
  void SetHandleRequests(bool value) { FHandleRequests = value; }
  // The start page name (App/IndexHtml), served for the application's root.
  const std::string& AppIndexHtml() const { return FAppIndexHtml; }
  void SetAppIndexHtml(const std::string& value) { FAppIndexHtml = value; }
  // App/HistoryFallback: navigations to routes without a file get the start page.
  bool HistoryFallback() const { return FHistoryFallback; }
  void SetHistoryFallback(bool value) { FHistoryFallback = value; }
  // Every document relays its console messages and uncaught errors to the host
  // (see console_relay.h).
  bool RelayConsole() const { return FRelayConsole; }
  void SetRelayConsole(bool value) { FRelayConsole = value; }

  // The script added to every document, as built from the current properties.
  std::string DocumentScript() const;

  // Program started for a new window with a file: URL (default: our own
  // executable). Tests point it elsewhere.
  std::string NewWindowProgram;
  // App/MaxWindows: how many of the windows this form started may run at once; a request
  // beyond that starts nothing and says so on the standard error.
  int MaxWindows() const { return FMaxWindows; }
  void SetMaxWindows(int value) { FMaxWindows = value; }
  // The windows this form started that still run.
  int OpenWindows() const { return *FOpenWindows; }

  // Browser event handlers.
  void EdgeBrowserCreateWebViewCompleted(TCustomEdgeBrowser& sender, HRESULT result);
  void EdgeBrowserNewWindowRequested(TCustomEdgeBrowser& sender,
                                     TNewWindowRequestedEventArgs& args);
  void EdgeBrowserWebResourceRequested(TCustomEdgeBrowser& sender,
                                       TWebResourceRequestedEventArgs& args);
  void EdgeBrowserNavigationStarting(TCustomEdgeBrowser& sender,
                                     TNavigationStartingEventArgs& args);
  void EdgeBrowserNavigationCompleted(TCustomEdgeBrowser& sender, bool isSuccess,
                                      WebErrorStatus status);
  void EdgeBrowserClickMessageReceived(TCustomEdgeBrowser& sender,
                                       TWebMessageReceivedEventArgs& args);
  void EdgeBrowserPermissionRequested(TCustomEdgeBrowser& sender,
                                      TPermissionRequestedEventArgs& args);
  void EdgeBrowserProcessFailed(TCustomEdgeBrowser& sender, ProcessFailedKind kind);

 private:
  void AddDocumentScripts();

  const TZipArchive* FExeZip = nullptr;
  int FMaxWindows = 16;
  // Shared with the watches of the started processes, which may end after the form.
  std::shared_ptr<int> FOpenWindows = std::make_shared<int>(0);
  bool FIsRuntime = false;
  std::string FRuntimeAppID;
  bool FWithExternal = false;
  std::string FAppDirName;
  std::string FAppDirPath;
  bool FAllowDebug = false;
  bool FAllowZoom = false;
  std::string FWebviewJavascript;
  bool FAllowContextMenu = false;
  bool FAllowNavigateAway = false;
  std::string FStartPageURL;
  bool FHandleRequests = false;
  std::string FAppIndexHtml;
  bool FHistoryFallback = false;
  bool FRelayConsole = false;

  TBrowserFrame FFrame;
  std::unique_ptr<TEdgeBrowser> FEdgeBrowser;
};

}  // namespace kru
