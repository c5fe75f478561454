#include "runtime/dev_session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "runtime/dev_server_grant.h"
#include "runtime/folder_watch.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/browser/browser_form.h"
#include "shared/browser/console_relay.h"

namespace kru {

std::optional<TDevRun> DevRun;

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class THooks : public TDevelopmentHooks {
 public:
  std::unique_ptr<TFolderWatch> Watch;
};

}  // namespace

std::optional<TDevRun> DevRunFromEnvironment() {
  TDevRun run{Variable(kDevProjectVariable), Variable(kDevLoaderVariable),
              Variable(kDevUrlVariable), Variable(kDevTrustRemoteVariable) == "1"};
  std::error_code error;
  if (run.ProjectDir.empty() || !std::filesystem::path(run.ProjectDir).is_absolute() ||
      !std::filesystem::is_directory(run.ProjectDir, error))
    return std::nullopt;
  return run;
}

// Who a console line comes from when it is not the application: the origin of the frame
// that wrote it ("null" for sandboxed and data: documents); empty for the application.
std::string ConsoleOriginOf(const TBrowserExternalModule& module, const std::string& source) {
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
  const bool debug = DevRun || DebugSwitchOn();
  auto hooks = std::make_unique<THooks>();
  if (debug) {
    browserForm.SetAllowDebug(true);
    browserForm.SetRelayConsole(true);
    TEdgeBrowser& browser = browserForm.EdgeBrowser();
    auto dispatch = std::move(browser.OnWebMessageReceived);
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
    if (!grant) {
      grant = std::make_shared<TDevServerGrant>(DevRun->Url, DevRun->TrustRemote, stderr);
      grant->Holds(false);
    }
    if (!grant->Origin().empty())
      module.SetGrantedOrigin(grant->Origin(), [g = grant] { return g->Holds(); });
    if (!secondaryWindow) browserForm.SetStartPageURL(DevRun->Url);
    return hooks;
  }
  if (!secondaryWindow) {
    std::fprintf(stderr, "kestrune run: serving %s; the page reloads when a file changes\n",
                 DevRun->ProjectDir.c_str());
  }
  TBrowserForm* form = &browserForm;
  const std::string root = DevRun->ProjectDir;
  hooks->Watch = std::make_unique<TFolderWatch>(root, [form, root](const std::string& path) {
    const std::string shown = path.rfind(root + "/", 0) == 0 ? path.substr(root.size() + 1) : path;
    std::fprintf(stderr, "kestrune run: %s changed, reloading\n", shown.c_str());
    std::fflush(stderr);
    if (ICoreWebView2* webView = form->EdgeBrowser().DefaultInterface()) webView->Reload();
  });
  std::fflush(stderr);
  return hooks;
}

}  // namespace kru
