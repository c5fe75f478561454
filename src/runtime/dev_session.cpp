/*
 * Reads a development run from the environment and wires it into each browser window. With a --url
 * server it sets up the bridge grant, the server wait and the reload keys; without one, it sets up
 * the reload keys and a watch of the application folder that reloads the page. Handlers already on
 * the browser are moved into the new lambdas and called first, so these hooks run after whatever
 * the form installed. The returned THooks owns the watch and the server wait, while the browser's
 * handlers hold only weak pointers to the wait and do nothing once the hooks are gone.
 */
#include "runtime/dev_session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "runtime/dev_reload.h"
#include "runtime/dev_server_grant.h"
#include "runtime/dev_server_wait.h"
#include "runtime/exe_zip_loader.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/browser/browser_form.h"
#include "shared/browser/console_relay.h"
#include "shared/strings/utf8_path.h"

namespace kru {

std::optional<TDevRun> DevRun;

namespace {

// An unset variable reads as empty, the same as one set to an empty string.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Holds ownership only; destroying it ends the file watch and the server wait.
class THooks : public TDevelopmentHooks {
 public:
  std::unique_ptr<TDevReload> Reload;
  std::shared_ptr<TDevServerWait> ServerWait;
};

constexpr std::uint32_t kKeyF5 = 0x74, kKeyR = 0x52;
constexpr std::uint32_t kControlBit = 2, kAltBit = 4;
// Bit 30 of a key message's lParam is set when the key was already down, that is, on auto-repeat.
constexpr std::int32_t kRepeatBit = 1 << 30;

// F5, ctrl+R and ctrl+shift+R: a key press (not its repeats) that reloads the page.
bool IsReloadKey(ICoreWebView2AcceleratorKeyPressedEventArgs& args) {
  KeyEventKind kind{};
  std::uint32_t key = 0, modifiers = 0;
  std::int32_t lParam = 0;
  // Any failed query counts as no reload key, so the engine handles the key as usual.
  if (Failed(args.get_KeyEventKind(&kind)) || kind != KeyEventKind::KeyDown ||
      Failed(args.get_VirtualKey(&key)) || Failed(args.get_Modifiers(&modifiers)) ||
      Failed(args.get_KeyEventLParam(&lParam)) || (lParam & kRepeatBit) != 0)
    return false;
  // F5 reloads unless either masked bit is set. R needs the control bit without the other masked
  // bit, and any remaining modifier bits are ignored.
  if (key == kKeyF5) return (modifiers & (kControlBit | kAltBit)) == 0;
  return key == kKeyR && (modifiers & (kControlBit | kAltBit)) == kControlBit;
}

// The page reloads with F5 and ctrl+R during a development run; while the development
// server is waited for, the keys try it at once.
void ReloadOnKeys(TEdgeBrowser& browser, std::weak_ptr<TDevServerWait> wait) {
  // The creation handler is wrapped rather than replaced, since the accelerator handler can only
  // be added once the controller exists.
  auto created = std::move(browser.OnCreateWebViewCompleted);
  browser.OnCreateWebViewCompleted = [created, wait](TCustomEdgeBrowser& sender, HRESULT result) {
    if (created) created(sender, result);
    ICoreWebView2Controller* controller = sender.ControllerInterface();
    if (Failed(result) || controller == nullptr) return;
    TCustomEdgeBrowser* browser = &sender;
    // The token is not kept, so nothing here removes the handler again.
    EventRegistrationToken token{};
    controller->add_AcceleratorKeyPressed(
        [browser, wait](ICoreWebView2Controller*,
                        ICoreWebView2AcceleratorKeyPressedEventArgs* args) -> HRESULT {
          if (args == nullptr || !IsReloadKey(*args)) return S_OK;
          // Marked handled so the engine does not also act on the same key.
          args->put_Handled(true);
          // While waiting, the remembered server page is navigated to instead of reloading
          // whatever document is shown.
          if (auto w = wait.lock(); w && w->Waiting())
            w->LoadNow();
          else if (ICoreWebView2* webView = browser->DefaultInterface())
            webView->Reload();
          return S_OK;
        },
        &token);
  };
}

// "a", "a and b", "a, b and c", "a, b, c and 2 more".
std::string ChangeList(const std::vector<std::string>& changed) {
  constexpr std::size_t kNamed = 3;
  std::string text;
  // With five changes named is 3, giving "a, b, c and 2 more". With four, all are named, as "a, b,
  // c and d", so "and 1 more" is never written.
  const std::size_t named = changed.size() > kNamed + 1 ? kNamed : changed.size();
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) text += i + 1 == changed.size() ? " and " : ", ";
    text += changed[i];
  }
  if (named < changed.size()) text += " and " + std::to_string(changed.size() - named) + " more";
  return text;
}

}  // namespace

std::optional<TDevRun> DevRunFromEnvironment() {
  TDevRun run{Variable(kDevProjectVariable), Variable(kDevLoaderVariable),
              Variable(kDevUrlVariable), Variable(kDevTrustRemoteVariable) == "1"};
  std::error_code error;
  // Only an absolute path to an existing folder starts a run; otherwise the whole run, URL
  // included, is dropped. TrustRemote needs exactly "1".
  if (run.ProjectDir.empty() || !PathFromUtf8(run.ProjectDir).is_absolute() ||
      !std::filesystem::is_directory(PathFromUtf8(run.ProjectDir), error))
    return std::nullopt;
  return run;
}

// Who a console line comes from when it is not the application: the origin of the frame
// that wrote it ("null" for sandboxed and data: documents); empty for the application.
std::string ConsoleOriginOf(const TBrowserExternalModule& module, const std::string& source) {
  // Sources with native access are the application itself and get no origin. A source without an
  // origin falls back to its raw text, or "unknown" when empty.
  if (module.HasNativeAccess(source)) return {};
  const std::string origin = UrlOrigin(source);
  if (!origin.empty()) return origin;
  return source.empty() ? "unknown" : source;
}

bool DebugSwitchOn() {
  const std::string value = Variable(kDebugVariable);
  return !value.empty() && value != "0";
}

std::unique_ptr<TDevelopmentHooks> ApplyDevelopmentSwitches(TBrowserForm& browserForm,
                                                            TBrowserExternalModule& module,
                                                            bool secondaryWindow) {
  // A development run turns debugging on whatever KRU_DEBUG says.
  const bool debug = DevRun || DebugSwitchOn();
  auto hooks = std::make_unique<THooks>();
  if (debug) {
    browserForm.SetAllowDebug(true);
    browserForm.SetRelayConsole(true);
    TEdgeBrowser& browser = browserForm.EdgeBrowser();
    auto dispatch = std::move(browser.OnWebMessageReceived);
    // The module is captured by reference and must outlive the browser. A message printed as a
    // console line is consumed; anything else, including a failure to read source or text, goes on
    // to the previous handler.
    browser.OnWebMessageReceived = [dispatch, &module](TCustomEdgeBrowser& sender,
                                                       TWebMessageReceivedEventArgs& args) {
      std::string source, text;
      if (args.ArgsInterface() != nullptr && Succeeded(args.ArgsInterface()->get_Source(&source)) &&
          Succeeded(args.ArgsInterface()->TryGetWebMessageAsString(&text)) &&
          PrintConsoleMessage(text, stderr, ConsoleOriginOf(module, source)))
        return;
      if (dispatch) dispatch(sender, args);
    };
  }
  if (!DevRun) return hooks;

  if (!DevRun->Url.empty()) {
    // One grant for every window of the run, made (and said) with the main window.
    static std::shared_ptr<TDevServerGrant> grant;
    // The first window to get here creates the grant and prints its verdict. The start-up
    // Holds(false) catches another user's listener on the port without complaining that nothing
    // listens yet.
    if (!grant) {
      grant = std::make_shared<TDevServerGrant>(DevRun->Url, DevRun->TrustRemote, stderr);
      grant->Holds(false);
    }
    if (!grant->Origin().empty())
      module.SetGrantedOrigin(grant->Origin(), [g = grant] { return g->Holds(); });
    // Secondary windows get the grant but not the server URL, the wait or the keys.
    if (secondaryWindow) return hooks;
    browserForm.SetStartPageURL(DevRun->Url);
    TEdgeBrowser& browser = browserForm.EdgeBrowser();
    hooks->ServerWait = std::make_shared<TDevServerWait>(browser, DevRun->Url, stderr);
    std::weak_ptr<TDevServerWait> wait = hooks->ServerWait;
    auto completed = std::move(browser.OnNavigationCompleted);
    browser.OnNavigationCompleted = [completed, wait](TCustomEdgeBrowser& sender, bool ok,
                                                      WebErrorStatus status) {
      if (completed) completed(sender, ok, status);
      // The wait sees only failed navigations, and below only content the engine marks as an error
      // page.
      if (auto w = wait.lock(); w && !ok) w->NavigationFailed(status);
    };
    auto loading = std::move(browser.OnContentLoading);
    browser.OnContentLoading = [loading, wait](TCustomEdgeBrowser& sender, bool errorPage,
                                               std::uint64_t id) {
      if (loading) loading(sender, errorPage, id);
      if (auto w = wait.lock(); w && errorPage) w->ErrorPageShown();
    };
    ReloadOnKeys(browser, wait);
    return hooks;
  }
  // Without a server there is no wait, so the keys always reload the current page.
  ReloadOnKeys(browserForm.EdgeBrowser(), {});
  if (!secondaryWindow) {
    std::fprintf(stderr,
                 "kestrune run: serving %s; the page reloads when %s/ or kru.ini changes "
                 "(F5 or ctrl+R reloads it at once)\n",
                 DevRun->ProjectDir.c_str(), AppDirName.c_str());
  }
  TBrowserForm* form = &browserForm;
  hooks->Reload = std::make_unique<TDevReload>(
      DevRun->ProjectDir, AppDirName, AppIndexHtml,
      [form](const std::vector<std::string>& changed) {
        std::fprintf(stderr, "kestrune run: %s changed, reloading\n", ChangeList(changed).c_str());
        std::fflush(stderr);
        // The webview is fetched from the form at call time; if there is none yet, the change is
        // printed but nothing reloads.
        if (ICoreWebView2* webView = form->EdgeBrowser().DefaultInterface()) webView->Reload();
      });
  std::fflush(stderr);
  return hooks;
}

}  // namespace kru
