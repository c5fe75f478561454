// Tray menu functions: trayMenu.showIcon, hideIcon, setItems, updateItem.

#include "shared/bridge/menu_calls.h"

namespace kru {

namespace {

class TTrayMenuFunctions : public TMenuCalls {
 public:
  using TMenuCalls::TMenuCalls;

  static TBridgeGroup Group() {
    using G = TTrayMenuFunctions;
    static constexpr TBridgeFunction kRows[] = {
        {14001, "trayMenu.showIcon", false, true, RunFunction<&G::TrayMenuShowIcon>},
        {14002, "trayMenu.hideIcon", false, true, RunFunction<&G::TrayMenuHideIcon>},
        {14003, "trayMenu.setItems", true, true, RunFunction<&G::TrayMenuSetItems>},
        {14004, "trayMenu.updateItem", true, true, RunFunction<&G::TrayMenuUpdateItem>},
    };
    return {"trayMenu", kRows};
  }

 private:
  void TrayMenuShowIcon(const std::string& uuid, const TBridgeJson&) { ShowIcon(uuid, true); }
  void TrayMenuHideIcon(const std::string& uuid, const TBridgeJson&) { ShowIcon(uuid, false); }
  // The tray menu and its view go to TMenuCalls; the view is passed as a raw pointer the form
  // keeps owning.
  void TrayMenuSetItems(const std::string& uuid, const TBridgeJson& data) {
    TBrowserExternalForm& form = Form();
    SetItems(uuid, data, form.TrayMenu, form.TrayMenuView.get());
  }
  void TrayMenuUpdateItem(const std::string& uuid, const TBridgeJson& data) {
    TBrowserExternalForm& form = Form();
    UpdateItem(uuid, data, form.TrayMenu, form.TrayMenuView.get());
  }

  // Without a tray icon the call still answers true, and the visibility change is skipped.
  void ShowIcon(const std::string& uuid, bool visible) {
    TBrowserExternalForm& form = Form();
    if (form.TrayIcon) form.TrayIcon->SetVisible(visible);
    SendSuccessReply(uuid, "true");
  }
};

}  // namespace

TBridgeGroup TrayMenuFunctionGroup() {
  return TTrayMenuFunctions::Group();
}

}  // namespace kru
