// Main menu functions: mainMenu.setItems, mainMenu.updateItem.

#include "shared/bridge/menu_calls.h"

namespace kru {

namespace {

// Both handlers pass the form's main menu and its menu-bar view to the set and update logic shared
// with the tray menu.
class TMainMenuFunctions : public TMenuCalls {
 public:
  using TMenuCalls::TMenuCalls;

  static TBridgeGroup Group() {
    using G = TMainMenuFunctions;
    static constexpr TBridgeFunction kRows[] = {
        {12001, "mainMenu.setItems", true, true, RunFunction<&G::MainMenuSetItems>},
        {12002, "mainMenu.updateItem", true, true, RunFunction<&G::MainMenuUpdateItem>},
    };
    return {"mainMenu", kRows};
  }

 private:
  void MainMenuSetItems(const std::string& uuid, const TBridgeJson& data) {
    TBrowserExternalForm& form = Form();
    // Form() fails the call with "The menus are not available" when no form was provided. The view
    // may be null, and the shared handlers check for that.
    SetItems(uuid, data, form.MainMenu, form.MainMenuView.get());
  }
  void MainMenuUpdateItem(const std::string& uuid, const TBridgeJson& data) {
    TBrowserExternalForm& form = Form();
    UpdateItem(uuid, data, form.MainMenu, form.MainMenuView.get());
  }
};

}  // namespace

TBridgeGroup MainMenuFunctionGroup() {
  return TMainMenuFunctions::Group();
}

}  // namespace kru
