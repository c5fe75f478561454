// General and application functions: hello, isRuntime, app.*.

#include "shared/bridge/app_functions.h"

#include "platform/system/own_process.h"
#include "shared/bridge/bridge_function_group.h"
#include "shared/settings/mem_ini_file.h"
#include "shared/strings/str_utils.h"

namespace kru {

namespace {

// Values 0 to 5 are cast straight to the enum; a stored 7 or -1 falls back to Sizeable. Through
// SetBorder's table, 2 becomes bsSizeable.
TBridgeBorder BorderFromSetting(std::int32_t value) {
  if (value < 0 || value > 5) return TBridgeBorder::Sizeable;
  return static_cast<TBridgeBorder>(value);
}

class TAppFunctions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TAppFunctions;
    // Each row gives its number, its name below kru, whether it takes an arguments object, whether
    // it needs the application archive, and its handler. A number or name also used by another
    // group makes MergeBridgeGroups throw. The array is static, so the returned span stays valid.
    static constexpr TBridgeFunction kRows[] = {
        {10001, "hello", false, false, RunFunction<&G::Hello>},
        {10002, "isRuntime", false, false, RunFunction<&G::IsRuntime>},
        {50001, "app.close", false, false, RunFunction<&G::AppClose>},
        {50002, "app.inFullscreen", false, false, RunFunction<&G::AppInFullscreen>},
        {50003, "app.enterFullscreen", false, true, RunFunction<&G::AppEnterFullscreen>},
        {50004, "app.exitFullscreen", false, true, RunFunction<&G::AppExitFullscreen>},
        {50005, "app.getArgs", false, true, RunFunction<&G::AppGetArgs>},
        {50006, "app.navigate", true, false, RunFunction<&G::AppNavigate>},
    };
    return {"app", kRows};
  }

 private:
  void Hello(const std::string& uuid, const TBridgeJson& data);
  void IsRuntime(const std::string& uuid, const TBridgeJson& data);
  void AppClose(const std::string& uuid, const TBridgeJson& data);
  void AppInFullscreen(const std::string& uuid, const TBridgeJson& data);
  void AppEnterFullscreen(const std::string& uuid, const TBridgeJson& data);
  void AppExitFullscreen(const std::string& uuid, const TBridgeJson& data);
  void AppGetArgs(const std::string& uuid, const TBridgeJson& data);
  void AppNavigate(const std::string& uuid, const TBridgeJson& data);

  // Throws a logic_error with this text when no IBridgeNavigator has been provided, as
  // ProvideAppHost does.
  IBridgeNavigator& Browser() const {
    return RequireService<IBridgeNavigator>("The browser is not available");
  }
};

void TAppFunctions::Hello(const std::string& uuid, const TBridgeJson&) {
  // The result is a JSON string, hence the inner quotes.
  SendSuccessReply(uuid, "\"2025.20\"");
}

void TAppFunctions::IsRuntime(const std::string& uuid, const TBridgeJson&) {
  // True only when the module holds an application archive.
  SendSuccessReply(uuid, Module().ExeZip() != nullptr ? "true" : "false");
}

// No reply is sent. The handler is copied before it is called, and nothing touches Module()
// afterwards.
void TAppFunctions::AppClose(const std::string&, const TBridgeJson&) {
  // The handler usually closes the main window, which may destroy the module.
  if (const auto handler = Module().OnAppCloseRequest) handler(Module());
}

void TAppFunctions::AppInFullscreen(const std::string& uuid, const TBridgeJson&) {
  SendSuccessReply(uuid, Module().InFullscreen() ? "true" : "false");
}

void TAppFunctions::AppEnterFullscreen(const std::string&, const TBridgeJson&) {
  if (Module().InFullscreen()) return;
  // Window() runs before the flag changes, so without a main window the call throws and
  // InFullscreen stays false.
  IBridgeMainWindow& window = Window();
  Module().SetInFullscreen(true);
  // The border is removed before the window is maximized.
  window.SetBorder(TBridgeBorder::None);
  window.SetState(TBridgeWindowState::Maximized);
}

void TAppFunctions::AppExitFullscreen(const std::string&, const TBridgeJson&) {
  if (!Module().InFullscreen()) return;
  IBridgeMainWindow& window = Window();
  Module().SetInFullscreen(false);
  // The state is restored first, then the border comes from App/WindowBorder in the project INI,
  // with 2 used when there is no INI or no such key.
  window.SetState(TBridgeWindowState::Normal);
  const TMemIniFile* ini = Module().ProjectINI();
  const std::int32_t border = ini != nullptr ? ini->ReadInteger("App", "WindowBorder", 2) : 2;
  window.SetBorder(BorderFromSetting(border));
}

void TAppFunctions::AppGetArgs(const std::string& uuid, const TBridgeJson&) {
  const IBridgeCommandLine* commandLine = Module().Service<IBridgeCommandLine>();
  // Without an IBridgeCommandLine service, the process's own command line is used.
  const std::vector<std::string> args =
      commandLine != nullptr ? commandLine->Arguments() : OwnCommandLine();
  // The JSON array is built by hand with each argument escaped; an empty list gives "[]".
  std::string result = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) result += ',';
    result += TStrUtils::StringToJsonString(args[i]);
  }
  result += ']';
  SendSuccessReply(uuid, result);
}

void TAppFunctions::AppNavigate(const std::string& uuid, const TBridgeJson& data) {
  const std::string url = GetStringArg(data, "url");
  // A missing url argument also reads as empty and fails here.
  if (url.empty()) {
    SendFailureReply(uuid, "\"Missing url\"");
    return;
  }
  // The longest URL browsers accept; longer ones only weigh on the engine.
  constexpr std::size_t kMaxUrlLength = 2 * 1024 * 1024;
  // The length is measured in bytes of the string.
  if (url.size() > kMaxUrlLength) {
    SendFailureReply(uuid, "\"Url too long\"");
    return;
  }
  Browser().Navigate(url);
  SendSuccessReply(uuid, "true");
}

}  // namespace

TBridgeGroup AppFunctionGroup() {
  return TAppFunctions::Group();
}

// For example, arguments {"a"} with working folder "/tmp" give a script ending in
// ...})(["a"],"/tmp"); and an empty argument list gives [] as the first value.
std::string SecondInstanceScript(const std::vector<std::string>& arguments,
                                 const std::string& workingDir) {
  // A page still loading gets the call once it has loaded, when its handler is set.
  std::string script =
      "(function(a,d){function f(){kru.events.onSecondInstance(a,d);}"
      "if(document.readyState===\"complete\")f();else addEventListener(\"load\",f);})([";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) script += ',';
    script += TStrUtils::StringToJsonString(arguments[i]);
  }
  return script + "]," + TStrUtils::StringToJsonString(workingDir) + ");";
}

}  // namespace kru
