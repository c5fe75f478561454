/*
 * Drives a GtkStatusIcon in the XEmbed tray. The constructor shows it with the given icon and
 * title, and its activate signal reaches OnActivate. Each popup-menu signal builds a fresh GtkMenu
 * from the latest entries passed to SetMenu, and menu clicks report the entry's tag to
 * OnMenuItemClick.
 */
#include "platform/tray/xembed_tray_icon.h"

namespace kru {

// GtkStatusIcon is GTK's only XEmbed tray client; it is deprecated together with the
// protocol, and still what classic trays host.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

TXEmbedTrayIcon::TXEmbedTrayIcon(GdkPixbuf* icon, const std::string& title)
    : FStatusIcon(G_OBJECT(gtk_status_icon_new_from_pixbuf(icon))) {
  gtk_status_icon_set_tooltip_text(GTK_STATUS_ICON(FStatusIcon), title.c_str());
  gtk_status_icon_set_title(GTK_STATUS_ICON(FStatusIcon), title.c_str());
  g_signal_connect(FStatusIcon, "activate", G_CALLBACK(&TXEmbedTrayIcon::Activated), this);
  g_signal_connect(FStatusIcon, "popup-menu", G_CALLBACK(&TXEmbedTrayIcon::PopupMenu), this);
  gtk_status_icon_set_visible(GTK_STATUS_ICON(FStatusIcon), TRUE);
}

TXEmbedTrayIcon::~TXEmbedTrayIcon() {
  // Handlers are disconnected first, so no signal can reach this object while it is being torn
  // down.
  g_signal_handlers_disconnect_by_data(FStatusIcon, this);
  gtk_status_icon_set_visible(GTK_STATUS_ICON(FStatusIcon), FALSE);
  g_object_unref(FStatusIcon);
  if (FPopup != nullptr) gtk_widget_destroy(FPopup);
}

bool TXEmbedTrayIcon::Embedded() const {
  return gtk_status_icon_is_embedded(GTK_STATUS_ICON(FStatusIcon));
}

void TXEmbedTrayIcon::Activated(GObject*, gpointer data) {
  auto* self = static_cast<TXEmbedTrayIcon*>(data);
  if (self->OnActivate) {
    // A copy, because the handler may destroy this object.
    std::function<void()> run = self->OnActivate;
    run();
  }
}

void TXEmbedTrayIcon::PopupMenu(GObject*, guint button, guint time, gpointer data) {
  auto* self = static_cast<TXEmbedTrayIcon*>(data);
  // The menu is rebuilt on every popup, so changes made through SetMenu appear the next time it
  // opens.
  if (self->FPopup != nullptr) gtk_widget_destroy(self->FPopup);
  self->FPopup = gtk_menu_new();
  self->AddEntries(self->FPopup, self->FMenu);
  gtk_widget_show_all(self->FPopup);
  gtk_menu_popup(GTK_MENU(self->FPopup), nullptr, nullptr, gtk_status_icon_position_menu,
                 self->FStatusIcon, button, time);
}

void TXEmbedTrayIcon::AddEntries(GtkWidget* shell, const std::vector<TTrayMenuEntry>& entries) {
  const int scale = gtk_widget_get_scale_factor(shell);
  for (const TTrayMenuEntry& entry : entries) {
    std::function<void()> onClick;
    if (entry.Clickable) {
      // The tag is captured by value, so a click still works after FMenu has been replaced.
      const std::int32_t tag = entry.Tag;
      onClick = [this, tag] {
        if (OnMenuItemClick) {
          std::function<void(std::int32_t)> run = OnMenuItemClick;
          run(tag);
        }
      };
    }
    GtkWidget* item =
        NewMenuItem(entry.Caption, entry.Enabled, FImages.Surface(entry.Image, scale), onClick);
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
    // A separator item never gets a submenu, even if its entry has children.
    if (!entry.Children.empty() && !GTK_IS_SEPARATOR_MENU_ITEM(item)) {
      AddEntries(MenuItemSubmenu(item), entry.Children);
    }
  }
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace kru
