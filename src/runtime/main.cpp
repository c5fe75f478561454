// KestruneRuntime: the start-up sequence, the single-instance rule, then the main window.

#include <exception>

#include "platform/system/single_instance.h"
#include "platform/ui/application.h"
#include "platform/ui/message_dialog.h"
#include "runtime/exe_zip_loader.h"
#include "runtime/localized_messages.h"
#include "runtime/main_form.h"
#include "shared/styles/styles_utils.h"
#include "shared/system/command_line.h"

namespace {

int Run(int argc, char** argv) {
  using namespace kru;
  SetCommandLine(argc, argv);
  OnApplyStartupTheme = [](const std::string& name) { TStylesUtils::TrySetStyle(name, true); };
  OnRemoveStyledMenuHook = [] { TStylesUtils::RemoveMenuHook(); };
  LoadExeZip();

  // Every instance keeps a share of the lock, so that a secondary window can tell that one
  // runs; without AllowInstances it also keeps a second start out.
  const TLockResult lock = AcquireSingleInstanceLock(AppID);
  if (!ProjectINI->ReadBool("App", "AllowInstances", false) && lock == TLockResult::HeldElsewhere &&
      !IsSecondaryWindowCommandLine())
    return 0;

  if (!Application.Initialize()) return 0;
  {
    TMainForm form;
    MainForm = &form;
    Application.MainForm = &form;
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
    return Run(argc, argv);
  } catch (const std::exception& e) {
    kru::ShowCustomMessageDialog(e.what(), kru::TMsgDlgType::mtError, {kru::TMsgDlgBtn::mbOK}, {},
                                 kru::GetLocalizedMessage(1));
  }
  return 0;
}
