#pragma once
// The application's icon in the desktop's notification area, with a pop-up menu. Where a
// StatusNotifierWatcher runs on the session bus the icon is a StatusNotifierItem whose menu
// is exported over com.canonical.dbusmenu; elsewhere it is an XEmbed tray icon
// (GtkStatusIcon). A left click raises OnClick; the menu opens on a right click.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/native_handle.h"

namespace kru {

struct TTrayMenuEntry {
  std::int32_t Tag = 0;
  std::string Caption;  // "&" marks the access key; "-" is a separator
  bool Enabled = true;
  bool Clickable = false;                    // a leaf whose click is reported
  std::shared_ptr<const std::string> Image;  // image file bytes, or null
  std::vector<TTrayMenuEntry> Children;
};

class TStatusNotifierItem;
class TXEmbedTrayIcon;

class TTrayIcon {
 public:
  // The icon is the window's icon (the default icon when it has none) at the time the tray
  // icon is shown; the tooltip is what `title` gives then.
  TTrayIcon(TNativeWindow iconWindow, std::function<std::string()> title);
  ~TTrayIcon();
  TTrayIcon(const TTrayIcon&) = delete;
  TTrayIcon& operator=(const TTrayIcon&) = delete;

  bool Visible() const { return FVisible; }
  // Visible and really on the desktop: registered with a watcher, or taken in by a tray.
  bool Reachable() const;
  void SetVisible(bool visible);
  void SetMenu(std::vector<TTrayMenuEntry> entries);

  std::function<void()> OnClick;
  std::function<void(std::int32_t tag)> OnMenuItemClick;

 private:
  TNativeWindow FIconWindow;
  std::function<std::string()> FTitle;
  bool FVisible = false;
  std::vector<TTrayMenuEntry> FMenu;
  std::unique_ptr<TStatusNotifierItem> FItem;
  std::unique_ptr<TXEmbedTrayIcon> FXEmbed;
};

}  // namespace kru
