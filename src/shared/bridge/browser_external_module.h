#pragma once
// The native half of the page bridge: receives every web message of the page,
// runs the native function the message names by its number and posts the
// reply back.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shared/bridge/bridge_host.h"
#include "shared/bridge/bridge_json.h"

namespace kru {

class TZipArchive;
class TMemIniFile;
class TBrowserExternalModule;

// One row of the function table.
struct TBridgeFunction {
  std::int32_t FunctionID;
  const char* JavaScriptName;  // below kru, e.g. "window.getSize"
  bool Args;                   // passes an arguments object
  bool Archive;                // needs the application archive
  // Runs the function for one request. Null while the function's native side
  // is not part of this build.
  void (TBrowserExternalModule::*Handler)(const std::string& uuid, const TBridgeJson& data);
};

// The whole table, sorted by number.
std::span<const TBridgeFunction> BridgeFunctions();
const TBridgeFunction* FindBridgeFunction(std::int32_t functionID);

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
  // The browser replies go to and zoom and navigation act on (not owned).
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
  // Whether the tray icon is visible; unset means there is no tray icon.
  std::function<bool()> OnTrayIconVisible;
  // The running executable's full path followed by its arguments; unset
  // means the process's own command line.
  std::function<std::vector<std::string>()> OnGetCommandLine;

  // The dispatcher, given what the engine reports for one web message: the
  // URL of the sending document, the message as a plain string (empty when it
  // is not a string) and the message as JSON text. Never throws.
  void WebMessageReceived(std::string_view source, std::string_view messageAsString,
                          std::string_view messageAsJson) noexcept;

  // Only documents of the packaged application reach native functions.
  static bool IsApplicationSource(std::string_view source);

  // Replies: {"uuid": "<uuid>", "success": <true|false>, "result": <result>}.
  void SendReply(std::string_view uuid, std::string_view result, bool success);
  void SendSuccessReply(std::string_view uuid, std::string_view result);
  void SendFailureReply(std::string_view uuid, std::string_view result);
  // The reply text itself.
  static std::string FormatReply(std::string_view uuid, std::string_view result, bool success);

  // Argument readers (see EBridgeArgError).
  static std::string GetStringArg(const TBridgeJson& data, std::string_view key,
                                  std::string_view def = {});
  static bool GetBooleanArg(const TBridgeJson& data, std::string_view key, bool def);

  // The notice shown for a function that needs the archive when there is none.
  static std::string RuntimeOnlyMessage(std::string_view javaScriptName);

 private:
  friend std::span<const TBridgeFunction> BridgeFunctions();

  void Dispatch(std::string_view messageAsString, std::string_view messageAsJson);
  bool TrayIconVisible() const;
  void ShowMessage(const std::string& message);

  // General and application functions (app_functions.cpp).
  void Hello(const std::string& uuid, const TBridgeJson& data);
  void IsRuntime(const std::string& uuid, const TBridgeJson& data);
  void AppClose(const std::string& uuid, const TBridgeJson& data);
  void AppInFullscreen(const std::string& uuid, const TBridgeJson& data);
  void AppEnterFullscreen(const std::string& uuid, const TBridgeJson& data);
  void AppExitFullscreen(const std::string& uuid, const TBridgeJson& data);
  void AppGetArgs(const std::string& uuid, const TBridgeJson& data);
  void AppNavigate(const std::string& uuid, const TBridgeJson& data);

  // Window functions (window_functions.cpp).
  void WindowGetStyle(const std::string& uuid, const TBridgeJson& data);
  void WindowSetStyle(const std::string& uuid, const TBridgeJson& data);
  void WindowGetState(const std::string& uuid, const TBridgeJson& data);
  void WindowSetState(const std::string& uuid, const TBridgeJson& data);
  void WindowGetTitle(const std::string& uuid, const TBridgeJson& data);
  void WindowSetTitle(const std::string& uuid, const TBridgeJson& data);
  void WindowGetZoom(const std::string& uuid, const TBridgeJson& data);
  void WindowSetZoom(const std::string& uuid, const TBridgeJson& data);
  void WindowGetSize(const std::string& uuid, const TBridgeJson& data);
  void WindowSetSize(const std::string& uuid, const TBridgeJson& data);
  void WindowGetBorder(const std::string& uuid, const TBridgeJson& data);
  void WindowSetBorder(const std::string& uuid, const TBridgeJson& data);

  IBridgeMainWindow& Window() const;
  IBridgeBrowser& Browser() const;

  IBridgeMainWindow* FMainForm = nullptr;
  const TZipArchive* FExeZip = nullptr;
  bool FInFullscreen = false;
  const TMemIniFile* FProjectINI = nullptr;
  IBridgeBrowser* FBrowserForm = nullptr;
  std::unique_ptr<IBridgeMainWindow> FOwnedMainForm;
  std::unique_ptr<IBridgeBrowser> FOwnedBrowserForm;
};

}  // namespace kru
