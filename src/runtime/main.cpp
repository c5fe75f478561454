// KestruneRuntime: the start-up sequence, the single-instance rule, then the main window.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/system/instance_requests.h"
#include "platform/system/own_process.h"
#include "platform/system/single_instance.h"
#include "platform/ui/application.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/window_identity.h"
#include "runtime/dev_session.h"
#include "runtime/exe_zip_loader.h"
#include "runtime/localized_messages.h"
#include "runtime/main_form.h"
#include "shared/bridge/app_functions.h"
#include "shared/styles/styles_utils.h"
#include "shared/system/command_line.h"

namespace {

// A plain start while the application runs: the running window comes forward instead, and
// this start says why it ends, so that it does not seem to vanish.
void EndSecondStart() {
  using namespace kru;
  std::string name = AppName;
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';  // one line, no escapes
  const std::vector<std::string>& commandLine = CommandLineArgs();
  const std::vector<std::string> arguments(commandLine.begin() + (commandLine.empty() ? 0 : 1),
                                           commandLine.end());
  if (AskRunningInstanceToPresent(AppID, arguments)) {
    std::cerr << name << " is already running; its window was brought to the front.\n";
  } else {
    std::cerr << name << " is already running.\n";
  }
}

int Run(int argc, char** argv) {
  using namespace kru;
  SetCommandLine(argc, argv);
  OnApplyStartupTheme = [](const std::string& name) { TStylesUtils::TrySetStyle(name, true); };
  OnRemoveStyledMenuHook = [] { TStylesUtils::RemoveMenuHook(); };
  LoadExeZip();

  // Every instance keeps a share of the lock, so that a secondary window can tell that one
  // runs; without AllowInstances it also keeps a second start out.
  const TLockResult lock = AcquireSingleInstanceLock(AppID);
  // A development run keeps no other instance out.
  const bool singleInstance = !ProjectINI->ReadBool("App", "AllowInstances", false) && !DevRun;
  if (singleInstance && lock == TLockResult::HeldElsewhere && !IsSecondaryWindowCommandLine()) {
    EndSecondStart();
    return 0;
  }

  if (!Application.Initialize()) return 0;
  SetApplicationIdentity(AppID);
  {
    TMainForm form;
    MainForm = &form;
    Application.MainForm = &form;
    if (singleInstance && lock == TLockResult::Acquired) {
      ListenForInstanceRequests(AppID, [&form](const TInstanceRequest& request) {
        PresentForLaterStart(form.Handle(), request.StartupId);
        // The arguments (often paths of the user's files) are for the application's own
        // pages only, never for a site the window was navigated to.
        if (request.HasCommandLine && form.ExecuteScriptInPage &&
            !(form.TopDocumentIsForeign && form.TopDocumentIsForeign())) {
          form.ExecuteScriptInPage(SecondInstanceScript(request.Arguments, request.WorkingDir));
        }
      });
    }
    Application.Run();
    MainForm = nullptr;
  }
  FreeExeZip();
  return 0;
}

}  // namespace

// Every way out ends with exit code 0; an unexpected failure is reported in a dialog first.
int main(int argc, char** argv) {
  try {
#ifdef _WIN32
    // The C runtime's argv is in the ANSI code page; the system's own words are UTF-8.
    std::vector<std::string> words = kru::OwnCommandLine();
    std::vector<char*> utf8;
    for (std::string& word : words) utf8.push_back(word.data());
    utf8.push_back(nullptr);
    if (!words.empty()) return Run(static_cast<int>(words.size()), utf8.data());
#endif
    return Run(argc, argv);
  } catch (const std::exception& e) {
    kru::ShowCustomMessageDialog(e.what(), kru::TMsgDlgType::mtError, {kru::TMsgDlgBtn::mbOK}, {},
                                 kru::GetLocalizedMessage(1));
  }
  return 0;
}
