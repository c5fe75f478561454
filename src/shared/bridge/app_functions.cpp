// General and application functions: hello, isRuntime, app.*.

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "shared/bridge/browser_external_module.h"
#include "shared/settings/mem_ini_file.h"
#include "shared/strings/str_utils.h"

namespace kru {

namespace {

std::vector<std::string> ProcessCommandLine() {
  std::vector<std::string> args;
  std::string exe(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
  exe.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  args.push_back(exe);

  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  bool first = true;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    if (!first) args.emplace_back(raw, start, end - start);
    first = false;
    start = end + 1;
  }
  return args;
}

TBridgeBorder BorderFromSetting(std::int32_t value) {
  if (value < 0 || value > 5) return TBridgeBorder::Sizeable;
  return static_cast<TBridgeBorder>(value);
}

}  // namespace

void TBrowserExternalModule::Hello(const std::string& uuid, const TBridgeJson&) {
  SendSuccessReply(uuid, "\"2025.20\"");
}

void TBrowserExternalModule::IsRuntime(const std::string& uuid, const TBridgeJson&) {
  SendSuccessReply(uuid, FExeZip != nullptr ? "true" : "false");
}

void TBrowserExternalModule::AppClose(const std::string&, const TBridgeJson&) {
  // The handler usually closes the main window, which may destroy this module.
  if (const auto handler = OnAppCloseRequest) handler(*this);
}

void TBrowserExternalModule::AppInFullscreen(const std::string& uuid, const TBridgeJson&) {
  SendSuccessReply(uuid, FInFullscreen ? "true" : "false");
}

void TBrowserExternalModule::AppEnterFullscreen(const std::string&, const TBridgeJson&) {
  if (FInFullscreen) return;
  IBridgeMainWindow& window = Window();
  FInFullscreen = true;
  window.SetBorder(TBridgeBorder::None);
  window.SetState(TBridgeWindowState::Maximized);
}

void TBrowserExternalModule::AppExitFullscreen(const std::string&, const TBridgeJson&) {
  if (!FInFullscreen) return;
  IBridgeMainWindow& window = Window();
  FInFullscreen = false;
  window.SetState(TBridgeWindowState::Normal);
  const std::int32_t border =
      FProjectINI != nullptr ? FProjectINI->ReadInteger("App", "WindowBorder", 2) : 2;
  window.SetBorder(BorderFromSetting(border));
}

void TBrowserExternalModule::AppGetArgs(const std::string& uuid, const TBridgeJson&) {
  const std::vector<std::string> args =
      OnGetCommandLine ? OnGetCommandLine() : ProcessCommandLine();
  std::string result = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) result += ',';
    result += TStrUtils::StringToJsonString(args[i]);
  }
  result += ']';
  SendSuccessReply(uuid, result);
}

void TBrowserExternalModule::AppNavigate(const std::string& uuid, const TBridgeJson& data) {
  const std::string url = GetStringArg(data, "url");
  if (url.empty()) {
    SendFailureReply(uuid, "\"Missing url\"");
    return;
  }
  // The longest URL browsers accept; longer ones only weigh on the engine.
  constexpr std::size_t kMaxUrlLength = 2 * 1024 * 1024;
  if (url.size() > kMaxUrlLength) {
    SendFailureReply(uuid, "\"Url too long\"");
    return;
  }
  Browser().Navigate(url);
  SendSuccessReply(uuid, "true");
}

}  // namespace kru
