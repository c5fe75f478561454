/*
 * Connects the browser control's events to the form's handlers and carries each one out. Once the
 * web view exists, the form adds the document script, applies settings from its properties,
 * answers resource requests through the application resolver and opens the start page. Runtime
 * mode steers several branches. New windows with file: URLs become separate processes, capped by
 * MaxWindows. A person's clicks toward outside pages go to the default browser. The click relay to
 * the outer container is added only outside runtime. The properties are read when creation
 * completes on the main loop, so they must be set before then.
 */
#include "shared/browser/browser_form.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "platform/system/own_process.h"
#include "platform/system/process.h"
#include "resources/kru_resources.h"
#include "shared/archive/zip_archive.h"
#include "shared/browser/app_request.h"
#include "shared/browser/archive_body_stream.h"
#include "shared/browser/console_relay.h"
#include "shared/browser/outside_links.h"
#include "shared/strings/text_utils.h"

namespace kru {
namespace {

// Any byte at or below space counts as blank, control characters included; bytes of multibyte
// UTF-8 are above 0x7F and count as content. "  \t\n" and the empty string both give true.
bool IsBlank(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

}  // namespace

TBrowserForm::TBrowserForm() {
  const std::string exe = OwnExecutablePath();
  // With no '/' in the path, find_last_of gives npos and npos + 1 wraps to 0, so the folder is
  // empty; "/opt/app/run" gives "/opt/app/".
  FAppDirPath = exe.substr(0, exe.find_last_of('/') + 1);

  FEdgeBrowser = std::make_unique<TEdgeBrowser>();
  TEdgeBrowser& browser = *FEdgeBrowser;
  browser.OnProcessFailed = [this](TCustomEdgeBrowser& s, ProcessFailedKind k) {
    EdgeBrowserProcessFailed(s, k);
  };
  browser.OnNewWindowRequested = [this](TCustomEdgeBrowser& s, TNewWindowRequestedEventArgs& a) {
    EdgeBrowserNewWindowRequested(s, a);
  };
  browser.OnCreateWebViewCompleted = [this](TCustomEdgeBrowser& s, HRESULT r) {
    EdgeBrowserCreateWebViewCompleted(s, r);
  };
  browser.OnWebResourceRequested = [this](TCustomEdgeBrowser& s,
                                          TWebResourceRequestedEventArgs& a) {
    EdgeBrowserWebResourceRequested(s, a);
  };
  browser.OnNavigationStarting = [this](TCustomEdgeBrowser& s, TNavigationStartingEventArgs& a) {
    EdgeBrowserNavigationStarting(s, a);
  };
  browser.OnNavigationCompleted = [this](TCustomEdgeBrowser& s, bool ok, WebErrorStatus st) {
    EdgeBrowserNavigationCompleted(s, ok, st);
  };
  browser.OnWebMessageReceived = [this](TCustomEdgeBrowser& s, TWebMessageReceivedEventArgs& a) {
    EdgeBrowserClickMessageReceived(s, a);
  };
  browser.OnPermissionRequested = [this](TCustomEdgeBrowser& s, TPermissionRequestedEventArgs& a) {
    EdgeBrowserPermissionRequested(s, a);
  };
  // Creation starts here and completes later on the main loop, after the
  // owner has set the properties.
  browser.SetParent(FFrame.Widget());
  FFrame.MoveToTop(browser.Widget());
}

// The browser control leaves the frame before the frame goes.
TBrowserForm::~TBrowserForm() = default;

void TBrowserForm::SetExeZip(const TZipArchive* zip) {
  FExeZip = zip;
}

std::string TBrowserForm::DocumentScript() const {
  // The pieces are joined with '\r' in a fixed order: the shared script, the drag and drop
  // blockers, the project's script, the console relay, then the click relay.
  std::string script;
  if (FWithExternal) {
    script += '\r';
    script += KruSharedJavascript();
  }
  // Cancelling dragover and drop keeps a file dropped on the window from replacing the page with
  // that file.
  script += "\rwindow.addEventListener(\"dragover\", function(e){e.preventDefault();},false);";
  script += "\rwindow.addEventListener(\"drop\", function(e){e.preventDefault();}, false);";
  // The project's own script goes in only in runtime mode and only when it has a byte above space.
  if (FIsRuntime && !IsBlank(FWebviewJavascript)) {
    script += '\r';
    script += FWebviewJavascript;
  }
  if (FRelayConsole) {
    script += '\r';
    script += ConsoleRelayScript();
  }
  // Outside runtime, each click posts this message; EdgeBrowserClickMessageReceived answers it by
  // focusing the outer container.
  if (!FIsRuntime) {
    script +=
        "\rwindow.addEventListener(\"click\", function () "
        "{window.chrome.webview.postMessage(\"kru-webbrowser-clicked\");});";
  }
  return script;
}

void TBrowserForm::AddDocumentScripts() {
  // Before creation the interface is null and nothing is added.
  if (ICoreWebView2* webView = FEdgeBrowser->DefaultInterface())
    webView->AddScriptToExecuteOnDocumentCreated(DocumentScript(), nullptr);
}

void TBrowserForm::EdgeBrowserCreateWebViewCompleted(TCustomEdgeBrowser& sender, HRESULT result) {
  // On a failed creation no script, setting, filter or start page is applied.
  if (Failed(result)) return;
  AddDocumentScripts();
  if (ICoreWebView2Settings* settings = sender.SettingsInterface()) {
    settings->put_IsScriptEnabled(true);
    settings->put_IsStatusBarEnabled(false);
    settings->put_IsWebMessageEnabled(true);
    settings->put_IsBuiltInErrorPageEnabled(true);
    settings->put_IsZoomControlEnabled(FAllowZoom);
    settings->put_AreDevToolsEnabled(FAllowDebug);
    settings->put_AreDefaultContextMenusEnabled(FAllowContextMenu);
  }
  // The filter lets every request of every context reach EdgeBrowserWebResourceRequested, which
  // decides which ones get an answer.
  sender.AddWebResourceRequestedFilter("*", WebResourceContext::All);
  if (!FStartPageURL.empty()) sender.Navigate(FStartPageURL);
  // The page is the whole window: keys typed right after start must reach it.
  if (FIsRuntime) sender.SetFocus();
}

void TBrowserForm::EdgeBrowserNewWindowRequested(TCustomEdgeBrowser&,
                                                 TNewWindowRequestedEventArgs& args) {
  if (!FIsRuntime) return;
  std::string uri;
  // Non-file URLs, or a URL that cannot be read, are left to the engine's own handling; once
  // marked handled, the engine opens no window of its own, even when the cap below refuses.
  if (Failed(args.ArgsInterface()->get_Uri(&uri)) || !StartsWithNoCase(uri, "file:")) return;
  args.ArgsInterface()->put_Handled(true);
  // Each window is a whole runtime: a page opening windows in a loop must not start them
  // without end.
  if (*FOpenWindows >= FMaxWindows) {
    std::fprintf(stderr,
                 "Kestrune: no window opened for %s: %d windows of this one are open "
                 "(App/MaxWindows)\n",
                 uri.c_str(), *FOpenWindows);
    return;
  }
  // Separate arguments, no shell: the URL reaches the new process unchanged.
  const std::string program = NewWindowProgram.empty() ? OwnExecutablePath() : NewWindowProgram;
  // The count rises only after a successful start. The exit callback holds its own copy of the
  // shared counter, so it can decrement after the form is gone. With MaxWindows 16 and 16 running,
  // the next request only prints the message.
  if (!SpawnWatched({program, FRuntimeAppID, uri}, [open = FOpenWindows] { --*open; })) return;
  ++*FOpenWindows;
}

void TBrowserForm::EdgeBrowserWebResourceRequested(TCustomEdgeBrowser& sender,
                                                   TWebResourceRequestedEventArgs& args) {
  // Unanswered requests are served by the engine itself.
  if (!FHandleRequests) return;
  try {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    std::string uri;
    if (Failed(args.ArgsInterface()->get_Request(request.put())) || !request ||
        Failed(request->get_Uri(&uri)))
      return;
    // The source is built afresh for each request, so a changed property applies from the next
    // request on.
    TAppRequestSource source;
    source.HandleRequests = FHandleRequests;
    source.ExeZip = FExeZip;
    source.AppDirName = FAppDirName;
    source.AppDirPath = FAppDirPath;
    source.IndexHtml = FAppIndexHtml;
    source.HistoryFallback = FHistoryFallback;
    std::string range;
    ComPtr<ICoreWebView2HttpHeaders> requestHeaders;
    // A request without a Range header, or whose headers cannot be read, keeps range empty and
    // gets the whole file.
    if (Succeeded(request->get_Headers(requestHeaders.put())) && requestHeaders &&
        Failed(requestHeaders->GetHeader("Range", &range)))
      range.clear();
    WebResourceContext context = WebResourceContext::Other;
    if (Failed(args.ArgsInterface()->get_ResourceContext(&context)))
      context = WebResourceContext::Other;
    // Documents also get the history fallback or the 404 page; other resources that match nothing
    // stay unanswered.
    std::optional<TAppResponse> answer = context == WebResourceContext::Document
                                             ? ResolveAppNavigation(uri, source, range)
                                             : ResolveAppRequest(uri, source, range);
    ICoreWebView2Environment* environment = sender.EnvironmentInterface();
    if (!answer || !environment) return;
    ComPtr<ICoreWebView2WebResourceResponse> response;
    // For streamed entries Content is empty and the body is attached next.
    if (Failed(environment->CreateWebResourceResponse(std::move(answer->Content),
                                                      answer->StatusCode, answer->ReasonPhrase,
                                                      answer->Headers, response.put())) ||
        !response)
      return;
    // Large entries: the engine pulls the body piece by piece, off this thread.
    if (answer->Body && Failed(response->put_Content(
                            MakeCom<TArchiveBodyStream>(std::move(answer->Body), answer->BodyFirst,
                                                        answer->BodyLength)
                                .get())))
      return;
    // The response is handed over only after every step above succeeded; any earlier return leaves
    // the request to the engine.
    args.ArgsInterface()->put_Response(response.get());
  } catch (const std::exception&) {
    // Nothing may cross into the engine's callback; the engine answers 404.
  }
}

// What a person clicks in the application to reach an outside page opens in their browser,
// as a link with a target does, and the application stays. Scripts that move the window
// without the person's gesture (kru.app.navigate among them) and redirects are left alone.
void TBrowserForm::EdgeBrowserNavigationStarting(TCustomEdgeBrowser& sender,
                                                 TNavigationStartingEventArgs& args) {
  if (!FIsRuntime || FAllowNavigateAway) return;
  ICoreWebView2NavigationStartingEventArgs* navigation = args.ArgsInterface();
  std::string uri;
  bool user = false;
  bool redirected = false;
  if (Failed(navigation->get_Uri(&uri)) || Failed(navigation->get_IsUserInitiated(&user)) ||
      Failed(navigation->get_IsRedirected(&redirected)) || !user || redirected)
    return;
  // Only a target judged to leave for an outside page is cancelled; the rest navigate as usual.
  if (!LeavesForOutsidePage(sender.LocationURL(), uri)) return;
  navigation->put_Cancel(true);
  std::string error;
  if (!OpenWithDefaultHandler(uri, &error)) {
    std::fprintf(stderr, "Kestrune: could not open %s in the browser: %s\n", uri.c_str(),
                 error.c_str());
  }
}

void TBrowserForm::EdgeBrowserNavigationCompleted(TCustomEdgeBrowser&, bool, WebErrorStatus) {
  // The progress bar ends whether the navigation succeeded or not.
  FFrame.EndProgress();
}

void TBrowserForm::EdgeBrowserClickMessageReceived(TCustomEdgeBrowser&,
                                                   TWebMessageReceivedEventArgs& args) {
  std::string message;
  if (Failed(args.ArgsInterface()->TryGetWebMessageAsString(&message))) return;
  if (FIsRuntime || message != "kru-webbrowser-clicked") return;
  FFrame.FocusOuterContainer();
}

void TBrowserForm::EdgeBrowserPermissionRequested(TCustomEdgeBrowser&,
                                                  TPermissionRequestedEventArgs& args) {
  // Only the application's own pages get permissions without asking; any other
  // origin keeps the engine's own decision.
  std::string uri;
  if (Succeeded(args.ArgsInterface()->get_Uri(&uri)) && StartsWithNoCase(uri, "file:///"))
    args.ArgsInterface()->put_State(PermissionState::Allow);
}

// Process failures are ignored: nothing is restarted or reported.
void TBrowserForm::EdgeBrowserProcessFailed(TCustomEdgeBrowser&, ProcessFailedKind) {}

}  // namespace kru
