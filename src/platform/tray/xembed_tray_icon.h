#pragma once
// The classic X11 system tray (XEmbed), for desktops without a StatusNotifierWatcher:
// a left click raises OnActivate, a right click opens the menu at the pointer.

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/tray/tray_icon.h"
#include "platform/ui/menu_widgets.h"

namespace kru {

class TXEmbedTrayIcon {
 public:
  TXEmbedTrayIcon(GdkPixbuf* icon, const std::string& title);
  ~TXEmbedTrayIcon();
  TXEmbedTrayIcon(const TXEmbedTrayIcon&) = delete;
  TXEmbedTrayIcon& operator=(const TXEmbedTrayIcon&) = delete;

  void SetMenu(const std::vector<TTrayMenuEntry>& menu) { FMenu = menu; }
  // Whether a tray took the icon in.
  bool Embedded() const;

  std::function<void()> OnActivate;
  std::function<void(std::int32_t tag)> OnMenuItemClick;

 private:
  static void Activated(GObject*, gpointer self);
  static void PopupMenu(GObject*, guint button, guint time, gpointer self);
  void AddEntries(GtkWidget* shell, const std::vector<TTrayMenuEntry>& entries);

  GObject* FStatusIcon;
  GtkWidget* FPopup = nullptr;
  TMenuImageCache FImages;
  std::vector<TTrayMenuEntry> FMenu;
};

}  // namespace kru
