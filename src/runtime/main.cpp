// KestruneRuntime: the start-up sequence, the single-instance rule, then the main window.

#include "platform/system/single_instance.h"
#include "platform/ui/application.h"
#include "runtime/exe_zip_loader.h"
#include "runtime/main_form.h"
#include "shared/system/command_line.h"

int main(int argc, char** argv) {
  using namespace kru;
  SetCommandLine(argc, argv);
  LoadExeZip();

  if (!ProjectINI->ReadBool("App", "AllowInstances", false) &&
      AcquireSingleInstanceLock(AppID) == TLockResult::HeldElsewhere &&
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
