#include "shared/bridge/browser_external_module.h"

#include <algorithm>
#include <array>

#include "shared/bridge/bridge_convert.h"
#include "shared/strings/str_utils.h"
#include "shared/strings/text_utils.h"

namespace kru {

namespace {

using M = TBrowserExternalModule;

// The uuid goes into the reply as the page sent it; only characters that
// would break the JSON text are escaped, which leaves every real uuid as is.
void AppendJsonStringContent(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
}

}  // namespace

std::span<const TBridgeFunction> BridgeFunctions() {
  // Rows without a handler belong to function groups whose native side is
  // not part of this build.
  static constexpr std::array<TBridgeFunction, 61> kTable{{
      {10001, "hello", false, false, &M::Hello},
      {10002, "isRuntime", false, false, &M::IsRuntime},
      {11001, "system.logoff", false, true, nullptr},
      {11002, "system.reboot", false, true, nullptr},
      {11003, "system.shutdown", false, true, nullptr},
      {11004, "system.macAddresses", false, false, nullptr},
      {11005, "system.notification", true, false, nullptr},
      {12001, "mainMenu.setItems", true, true, nullptr},
      {12002, "mainMenu.updateItem", true, true, nullptr},
      {13001, "registry.writeValue", true, false, nullptr},
      {13002, "registry.readValue", true, false, nullptr},
      {13003, "registry.valueExist", true, false, nullptr},
      {13004, "registry.deleteValue", true, false, nullptr},
      {13005, "registry.keyExist", true, false, nullptr},
      {13006, "registry.deleteKey", true, false, nullptr},
      {14001, "trayMenu.showIcon", false, true, nullptr},
      {14002, "trayMenu.hideIcon", false, true, nullptr},
      {14003, "trayMenu.setItems", true, true, nullptr},
      {14004, "trayMenu.updateItem", true, true, nullptr},
      {20001, "dialogs.openFile", true, false, nullptr},
      {20002, "dialogs.saveFile", true, false, nullptr},
      {20003, "dialogs.selFolder", true, false, nullptr},
      {30001, "files.fileExists", true, false, nullptr},
      {30002, "files.deleteFile", true, false, nullptr},
      {30003, "files.writeTextFile", true, false, nullptr},
      {30004, "files.extractFile", true, true, nullptr},
      {40001, "folders.dirExists", true, false, nullptr},
      {40002, "folders.createDir", true, false, nullptr},
      {40003, "folders.deleteDir", true, false, nullptr},
      {40004, "folders.listFiles", true, false, nullptr},
      {40005, "folders.getTempDir", false, false, nullptr},
      {40006, "folders.getUserDocumentsDir", false, false, nullptr},
      {40007, "folders.getUserDesktopDir", false, false, nullptr},
      {40008, "folders.getAppExecutableDir", false, false, nullptr},
      {40009, "folders.getAppDataDir", false, false, nullptr},
      {50001, "app.close", false, false, &M::AppClose},
      {50002, "app.inFullscreen", false, false, &M::AppInFullscreen},
      {50003, "app.enterFullscreen", false, true, &M::AppEnterFullscreen},
      {50004, "app.exitFullscreen", false, true, &M::AppExitFullscreen},
      {50005, "app.getArgs", false, true, &M::AppGetArgs},
      {50006, "app.navigate", true, false, &M::AppNavigate},
      {60001, "window.getStyle", false, false, &M::WindowGetStyle},
      {60002, "window.setStyle", true, true, &M::WindowSetStyle},
      {60003, "window.getState", false, true, &M::WindowGetState},
      {60004, "window.setState", true, true, &M::WindowSetState},
      {60005, "window.getTitle", false, false, &M::WindowGetTitle},
      {60006, "window.setTitle", true, true, &M::WindowSetTitle},
      {60007, "window.getZoom", false, false, &M::WindowGetZoom},
      {60008, "window.setZoom", true, false, &M::WindowSetZoom},
      {60009, "window.getSize", false, true, &M::WindowGetSize},
      {60010, "window.setSize", true, true, &M::WindowSetSize},
      {60011, "window.getBorder", false, true, &M::WindowGetBorder},
      {60012, "window.setBorder", true, true, &M::WindowSetBorder},
      {70001, "shell.execute", true, false, nullptr},
      {70002, "shell.explore", true, false, nullptr},
      {70003, "shell.command", true, false, nullptr},
      {70004, "shell.windows", false, false, nullptr},
      {80001, "themes.getTheme", false, true, nullptr},
      {80002, "themes.getThemes", false, true, nullptr},
      {80003, "themes.setTheme", true, true, nullptr},
      {90001, "base64.decodeToFile", true, false, nullptr},
  }};
  return kTable;
}

const TBridgeFunction* FindBridgeFunction(std::int32_t functionID) {
  const auto table = BridgeFunctions();
  const auto it =
      std::lower_bound(table.begin(), table.end(), functionID,
                       [](const TBridgeFunction& f, std::int32_t id) { return f.FunctionID < id; });
  return it != table.end() && it->FunctionID == functionID ? &*it : nullptr;
}

TBrowserExternalModule::TBrowserExternalModule() = default;

TBrowserExternalModule::~TBrowserExternalModule() {
  FMainForm = nullptr;
  FExeZip = nullptr;
  FProjectINI = nullptr;
  FBrowserForm = nullptr;
}

bool TBrowserExternalModule::IsApplicationSource(std::string_view source) {
  return StartsWithNoCase(source, "file:///");
}

void TBrowserExternalModule::WebMessageReceived(std::string_view source,
                                                std::string_view messageAsString,
                                                std::string_view messageAsJson) noexcept {
  try {
    if (!IsApplicationSource(source)) return;
    Dispatch(messageAsString, messageAsJson);
  } catch (...) {
    // Nothing may cross into the engine's callback; a request that could not
    // be read gets no reply.
  }
}

void TBrowserExternalModule::Dispatch(std::string_view messageAsString,
                                      std::string_view messageAsJson) {
  if (FExeZip == nullptr && messageAsString == "kru-webbrowser-clicked") {
    if (FBrowserForm != nullptr) FBrowserForm->FocusBrowser();
    return;
  }

  const std::optional<TBridgeJson> message = ParseBridgeJson(messageAsJson);
  if (!message || !message->IsObject()) return;
  const TBridgeJson* idValue = message->Find("id");
  const TBridgeJson* uuidValue = message->Find("uuid");
  const TBridgeJson* data = message->Find("data");
  if (idValue == nullptr || uuidValue == nullptr || data == nullptr || !data->IsObject()) return;
  const std::string idText = GetStringArg(*message, "id");
  const std::string uuid = GetStringArg(*message, "uuid");

  const std::optional<std::int32_t> id = BridgeStrToInt(idText);
  if (!id) return;
  const TBridgeFunction* function = FindBridgeFunction(*id);
  if (function == nullptr) return;

  if (function->Archive && FExeZip == nullptr) {
    ShowMessage(RuntimeOnlyMessage(function->JavaScriptName));
    return;
  }
  if (function->Handler == nullptr) {
    SendFailureReply(uuid,
                     TStrUtils::StringToJsonString(std::string("kru.") + function->JavaScriptName +
                                                   "() is not available in this runtime"));
    return;
  }
  // A handler may end the module's life (app.close): nothing below touches
  // the module unless the handler failed.
  try {
    (this->*(function->Handler))(uuid, *data);
  } catch (const std::exception& error) {
    SendFailureReply(uuid, TStrUtils::StringToJsonString(error.what()));
  } catch (...) {
    SendFailureReply(uuid, "\"Unknown error\"");
  }
}

std::string TBrowserExternalModule::FormatReply(std::string_view uuid, std::string_view result,
                                                bool success) {
  std::string reply;
  reply.reserve(48 + uuid.size() + result.size());
  reply += "{\"uuid\": \"";
  AppendJsonStringContent(reply, uuid);
  reply += "\", \"success\": ";
  reply += success ? "true" : "false";
  reply += ", \"result\": ";
  reply += result;
  reply += '}';
  return reply;
}

void TBrowserExternalModule::SendReply(std::string_view uuid, std::string_view result,
                                       bool success) {
  if (FBrowserForm == nullptr) return;
  FBrowserForm->PostWebMessageAsJson(FormatReply(uuid, result, success));
}

void TBrowserExternalModule::SendSuccessReply(std::string_view uuid, std::string_view result) {
  SendReply(uuid, result, true);
}

void TBrowserExternalModule::SendFailureReply(std::string_view uuid, std::string_view result) {
  SendReply(uuid, result, false);
}

std::string TBrowserExternalModule::GetStringArg(const TBridgeJson& data, std::string_view key,
                                                 std::string_view def) {
  if (!data.IsObject()) throw EBridgeArgError("The arguments are not a JSON object");
  const TBridgeJson* value = data.Find(key);
  if (value == nullptr || value->IsNull()) return std::string(def);
  switch (value->Kind()) {
    case TBridgeJson::TKind::String:
    case TBridgeJson::TKind::Number:
      return value->Text();
    case TBridgeJson::TKind::Boolean:
      return value->BooleanValue() ? "true" : "false";
    default:
      throw EBridgeArgError("The argument " + std::string(key) + " cannot be read as text");
  }
}

bool TBrowserExternalModule::GetBooleanArg(const TBridgeJson& data, std::string_view key,
                                           bool def) {
  if (!data.IsObject()) throw EBridgeArgError("The arguments are not a JSON object");
  const TBridgeJson* value = data.Find(key);
  if (value == nullptr || value->IsNull()) return def;
  switch (value->Kind()) {
    case TBridgeJson::TKind::Boolean:
      return value->BooleanValue();
    case TBridgeJson::TKind::String:
    case TBridgeJson::TKind::Number:
      if (const auto b = BridgeStrToBool(value->Text())) return *b;
      [[fallthrough]];
    default:
      throw EBridgeArgError("The argument " + std::string(key) + " cannot be read as a Boolean");
  }
}

std::string TBrowserExternalModule::RuntimeOnlyMessage(std::string_view javaScriptName) {
  return "Calls to kru." + std::string(javaScriptName) + "() works only at runtime.";
}

bool TBrowserExternalModule::TrayIconVisible() const {
  return OnTrayIconVisible && OnTrayIconVisible();
}

IBridgeMainWindow& TBrowserExternalModule::Window() const {
  if (FMainForm == nullptr) throw std::logic_error("The main window is not available");
  return *FMainForm;
}

IBridgeBrowser& TBrowserExternalModule::Browser() const {
  if (FBrowserForm == nullptr) throw std::logic_error("The browser is not available");
  return *FBrowserForm;
}

}  // namespace kru
