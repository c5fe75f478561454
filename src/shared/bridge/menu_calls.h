#pragma once
// What the main-menu and tray-menu functions share: the twin set and update calls, which
// differ only in the menu they work on.

#include <string>

#include "shared/bridge/bridge_function_group.h"
#include "shared/bridge/menu_functions.h"

namespace kru {

class TMenuCalls : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

 protected:
  TBrowserExternalForm& Form() const {
    return RequireService<TBrowserExternalForm>("The menus are not available");
  }
  void SetItems(const std::string& uuid, const TBridgeJson& data, TMenuModel& menu,
                IBridgeMenuView* view);
  void UpdateItem(const std::string& uuid, const TBridgeJson& data, TMenuModel& menu,
                  IBridgeMenuView* view);

 private:
  // The image the page names: an archive entry of exactly that name, else a file in the
  // executable's folder, else the path itself. Empty when none is there or it is too large.
  std::string LoadImage(const std::string& name) const;
};

}  // namespace kru
