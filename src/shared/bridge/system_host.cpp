// The system functions' notifications over the desktop's notification service; a click comes
// back to the page as kru.events.onNotificationClick.

#include <memory>

#include "platform/system/desktop_notifications.h"
#include "platform/system/window_icon.h"
#include "platform/ui/form.h"
#include "shared/bridge/bridge_glue.h"
#include "shared/bridge/system_functions.h"
#include "shared/settings/mem_ini_file.h"

namespace kru {

namespace {

// Adapts the desktop notifications to IBridgeNotifications and routes a click back to the page's
// browser.
class TDesktopNotificationService : public IBridgeNotifications {
 public:
  TDesktopNotificationService(TBrowserExternalModule& module, TCustomForm& mainForm)
      : FModule(module), FMainForm(mainForm) {}

  bool Present(const std::string& name, const std::string& title,
               const std::string& body) override {
    // Set up on the first Present only, so the application name and window icon are read at that
    // moment. Later changes to either are not picked up.
    if (!FNotifications) {
      const TMemIniFile* ini = FModule.ProjectINI();
      // Without a project ini, or without Name under App, the name is empty.
      const std::string appName = ini != nullptr ? ini->ReadString("App", "Name", "") : "";
      TIconImage icon;
      ReadWindowIcon(FMainForm.Handle(), icon);
      FNotifications = std::make_unique<TDesktopNotifications>(
          appName, icon, [this](const std::string& clicked) {
            // Without a browser form, a click does nothing.
            if (IBridgeBrowser* browser = FModule.BrowserForm()) {
              browser->ExecuteScript(NotificationClickScript(clicked));
            }
          });
    }
    return FNotifications->Present(name, title, body);
  }

 private:
  TBrowserExternalModule& FModule;
  TCustomForm& FMainForm;
  std::unique_ptr<TDesktopNotifications> FNotifications;
};

}  // namespace

void ProvideSystemHost(TBrowserExternalModule& module, const TBridgeHostForms& forms) {
  module.Provide<IBridgeNotifications>(
      std::make_unique<TDesktopNotificationService>(module, forms.MainForm));
}

}  // namespace kru
