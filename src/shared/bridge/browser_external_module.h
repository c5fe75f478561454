#pragma once
// The native half of the page bridge: receives every web message of the page,
// runs the native function the message names by its number and posts the
// reply back.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "shared/bridge/bridge_function_table.h"
#include "shared/bridge/bridge_host.h"
#include "shared/bridge/bridge_json.h"

namespace kru {

class TZipArchive;
class TMemIniFile;
class TWorkQueue;

// What a function answers: the result as JSON text and whether it succeeded.
struct TBridgeReply {
  std::string Result;
  bool Success = true;
};

// How work off the interface thread is run.
enum class TBridgeWork {
  // After the module's earlier queued work, in order; the module waits for it when it goes.
  Queued,
  // At once on a thread of its own; nothing waits for it, and its reply is dropped when the
  // module is gone.
  Detached,
};

// The argument reading failed (an object or array where text is wanted, a
// value that is no Boolean, a request that lacks a member).
class EBridgeArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBrowserExternalModule {
 public:
  TBrowserExternalModule();
  ~TBrowserExternalModule();
  TBrowserExternalModule(const TBrowserExternalModule&) = delete;
  TBrowserExternalModule& operator=(const TBrowserExternalModule&) = delete;

  // The window the window functions act on (not owned).
  IBridgeMainWindow* MainForm() const { return FMainForm; }
  void SetMainForm(IBridgeMainWindow* mainForm) {
    FMainForm = mainForm;
    FOwnedMainForm.reset();
  }
  // The same, and the module keeps the object alive (for adapters).
  void SetMainForm(std::unique_ptr<IBridgeMainWindow> mainForm) {
    FOwnedMainForm = std::move(mainForm);
    FMainForm = FOwnedMainForm.get();
  }
  // The application archive (not owned). Unset: the module serves pages
  // outside a packaged application.
  const TZipArchive* ExeZip() const { return FExeZip; }
  void SetExeZip(const TZipArchive* exeZip) { FExeZip = exeZip; }
  bool InFullscreen() const { return FInFullscreen; }
  void SetInFullscreen(bool value) { FInFullscreen = value; }
  // The project settings (not owned).
  const TMemIniFile* ProjectINI() const { return FProjectINI; }
  void SetProjectINI(const TMemIniFile* ini) { FProjectINI = ini; }
  // The browser replies and events go to (not owned).
  IBridgeBrowser* BrowserForm() const { return FBrowserForm; }
  void SetBrowserForm(IBridgeBrowser* browser) {
    FBrowserForm = browser;
    FOwnedBrowserForm.reset();
  }
  void SetBrowserForm(std::unique_ptr<IBridgeBrowser> browser) {
    FOwnedBrowserForm = std::move(browser);
    FBrowserForm = FOwnedBrowserForm.get();
  }

  // Raised by kru.app.close(). The handler may destroy the module.
  std::function<void(TBrowserExternalModule& sender)> OnAppCloseRequest;
  // Shows the notice of functions that need the archive; the default is a
  // modal message box centred on the screen with an OK button.
  std::function<void(const std::string& message)> OnShowMessage;

  // The services function groups declare for themselves, each an interface
  // I named explicitly: Provide<I>(service). Provide<I>(nullptr) withdraws it.
  template <class I>
  void Provide(std::type_identity_t<I>* service) {
    FServices[typeid(I)] = std::shared_ptr<void>(std::shared_ptr<void>(), service);
  }
  // The same, and the module keeps the object alive.
  template <class I>
  void Provide(std::unique_ptr<std::type_identity_t<I>> service) {
    FServices[typeid(I)] = std::shared_ptr<I>(std::move(service));
  }
  // The service provided for I, else the main window or the browser when it
  // implements I; null when there is none.
  template <class I>
  I* Service() const {
    if (const auto it = FServices.find(typeid(I)); it != FServices.end() && it->second) {
      return static_cast<I*>(it->second.get());
    }
    if (auto* fromWindow = dynamic_cast<I*>(FMainForm)) return fromWindow;
    return dynamic_cast<I*>(FBrowserForm);
  }

  // The dispatcher, given what the engine reports for one web message: the
  // URL of the sending document, the message as a plain string (empty when it
  // is not a string) and the message as JSON text. Never throws.
  // `parts`, when given, are the large strings that came beside the JSON text, each named
  // there by its stand-in (see ParseBridgeJson); they are moved into the request.
  void WebMessageReceived(std::string_view source, std::string_view messageAsString,
                          std::string_view messageAsJson,
                          std::vector<std::string>* parts = nullptr) noexcept;

  // Only documents of the packaged application reach native functions.
  static bool IsApplicationSource(std::string_view source);
  // Documents of one more web origin reach them too, for a development run against a
  // development server ("scheme://host[:port]" as UrlOrigin gives it; empty: none), on each
  // call only while `holds` says so, when given.
  const std::string& GrantedOrigin() const { return FGrantedOrigin; }
  void SetGrantedOrigin(std::string origin, std::function<bool()> holds = {}) {
    FGrantedOrigin = std::move(origin);
    FGrantHolds = std::move(holds);
  }
  bool HasNativeAccess(std::string_view source) const;

  // Replies: {"uuid": "<uuid>", "success": <true|false>, "result": <result>}.
  void SendReply(std::string_view uuid, std::string_view result, bool success);
  void SendSuccessReply(std::string_view uuid, std::string_view result);
  void SendFailureReply(std::string_view uuid, std::string_view result);
  // Runs `work` off the interface thread and posts the reply it gives from the interface
  // thread when it is done, to the document that sent the call; the page's other calls are
  // answered meanwhile. `work` must not touch the module, its forms or the page.
  void ReplyFromWorker(std::string_view uuid, TBridgeWork kind, std::function<TBridgeReply()> work);
  // The reply text itself.
  static std::string FormatReply(std::string_view uuid, std::string_view result, bool success);

  // Argument readers (see EBridgeArgError).
  static std::string GetStringArg(const TBridgeJson& data, std::string_view key,
                                  std::string_view def = {});
  static bool GetBooleanArg(const TBridgeJson& data, std::string_view key, bool def);

  // The notice shown for a function that needs the archive when there is none.
  static std::string RuntimeOnlyMessage(std::string_view javaScriptName);

 private:
  void Dispatch(std::string_view messageAsString, std::string_view messageAsJson,
                std::vector<std::string>* parts);
  // Answers a call of a document without native access with a failure.
  void RefuseCall(std::string_view messageAsJson);
  void ShowMessage(const std::string& message);

  IBridgeMainWindow* FMainForm = nullptr;
  const TZipArchive* FExeZip = nullptr;
  bool FInFullscreen = false;
  const TMemIniFile* FProjectINI = nullptr;
  IBridgeBrowser* FBrowserForm = nullptr;
  std::unique_ptr<IBridgeMainWindow> FOwnedMainForm;
  std::unique_ptr<IBridgeBrowser> FOwnedBrowserForm;
  std::map<std::type_index, std::shared_ptr<void>> FServices;
  std::string FGrantedOrigin;
  std::function<bool()> FGrantHolds;
  // Lives as long as the module: replies of work that ends later check it.
  std::shared_ptr<TBrowserExternalModule*> FSelf;
  // Declared last, so that it goes first and queued work ends before the services it uses.
  std::unique_ptr<TWorkQueue> FWorkQueue;
};

// The origin of an http(s) URL, "scheme://host[:port]" in lower case without the default
// port; empty for any other URL and for URLs with a user part.
std::string UrlOrigin(std::string_view url);

// The host (as the URL writes it, without brackets) and port (the scheme's default when
// the URL names none) of an http(s) URL that has an origin; host empty otherwise.
struct TUrlEndpoint {
  std::string Host;
  int Port = 0;
};
TUrlEndpoint UrlEndpoint(std::string_view url);

}  // namespace kru
