// The operations of TSysUtils that need the application and the browser engine's loader:
// running a program as administrator while the main loop goes on, restarting, and checking
// for the engine.

#include <string>
#include <vector>

#include "platform/engine/loader_client.h"
#include "platform/system/main_loop.h"
#include "platform/system/own_process.h"
#include "platform/system/process.h"
#include "platform/ui/application.h"
#include "shared/system/sys_utils.h"

namespace kru {

std::uint32_t TSysUtils::ShellExecAsAdminAndWait(TNativeWindow /*AHandle*/,
                                                 const std::string& FilePath,
                                                 const std::string& Params) {
  const long long code = RunElevatedAndWait(
      FilePath, Params, [] { RunMainLoopOnce(); }, [] { return Application.Terminated(); },
      kStillActive);
  if (code < 0) return 0;
  return static_cast<std::uint32_t>(code);
}

bool TSysUtils::CheckEdgeIsInstalled(const std::string& EdgeLoaderDllPath) {
  // A missing file does not load either.
  const engine::LoaderClient* loader = engine::LoaderClient::Load(EdgeLoaderDllPath);
  if (!loader) return false;
  std::string version;
  loader->GetAvailableCoreWebView2BrowserVersionString({}, &version);
  return !version.empty();
}

void TSysUtils::RestartApplication() {
  const std::string self = OwnExecutablePath();
  if (!self.empty()) SpawnDetached({self});
  Application.Terminate();
}

}  // namespace kru
