#pragma once
// The invisible form that owns the main menu, the tray icon and the tray menu, and the
// services that show them: the window's menu bar and the desktop's notification area.

#include <memory>

#include "shared/bridge/menu_model.h"
#include "shared/bridge/window_functions.h"

namespace kru {

// How one menu shows on the screen.
class IBridgeMenuView {
 public:
  virtual ~IBridgeMenuView() = default;
  // The menu becomes the main window's menu bar (main menu only).
  virtual void Attach() {}
  // The whole tree changed.
  virtual void Rebuild(const TMenuModel& menu) = 0;
  // One item's caption, enabled state or image changed.
  virtual void ItemChanged(const TMenuModel& menu, const TMenuItem& item) = 0;
};

// The notification-area icon; its visibility is also what the window functions ask.
class IBridgeTrayIconView : public IBridgeTrayIcon {
 public:
  virtual void SetVisible(bool visible) = 0;
};

class TBrowserExternalForm {
 public:
  TMenuModel MainMenu{"MainMenuImg"};
  TMenuModel TrayMenu{"TrayMenuImg"};
  std::unique_ptr<IBridgeMenuView> MainMenuView;
  std::unique_ptr<IBridgeMenuView> TrayMenuView;
  std::unique_ptr<IBridgeTrayIconView> TrayIcon;
};

// The scripts that report clicks to the page.
std::string MainMenuItemClickScript(std::int32_t tag);
std::string TrayMenuItemClickScript(std::int32_t tag);
inline constexpr char kTrayIconClickScript[] = "kru.events.onTrayIconClick();";

}  // namespace kru
