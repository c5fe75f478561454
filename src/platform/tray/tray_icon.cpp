/*
 * Chooses and drives the tray backend. Showing the icon picks an image, tries to register a
 * StatusNotifierItem and falls back to an XEmbed icon, forwarding clicks from either one to
 * OnClick and OnMenuItemClick. Hiding destroys the backend. The menu is kept here so that each
 * later show and each SetMenu pass it on.
 */
#include "platform/tray/tray_icon.h"

#include <gtk/gtk.h>

#include "platform/tray/status_notifier_item.h"
#include "platform/tray/xembed_tray_icon.h"
#include "platform/ui/gtk_handles.h"

namespace kru {

namespace {

// A plain rounded square, for a window without any icon and a theme without a generic one.
GdkPixbuf* DrawnIcon() {
  constexpr int kSize = 48;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.16, 0.44, 0.78);
  cairo_rectangle(cr, 4, 4, kSize - 8, kSize - 8);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 14, 14, kSize - 28, kSize - 28);
  cairo_fill(cr);
  cairo_destroy(cr);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, kSize, kSize);
  cairo_surface_destroy(surface);
  return pixbuf;
}

// The icon of the window, else the default icon, else one drawn here. Caller unrefs.
GdkPixbuf* TrayIconPixbuf(GtkWindow* window) {
  if (window != nullptr) {
    // The icon is borrowed from the window, so a reference is added for the caller.
    if (GdkPixbuf* icon = gtk_window_get_icon(window)) return GDK_PIXBUF(g_object_ref(icon));
    GList* icons = gtk_window_get_icon_list(window);
    if (icons == nullptr) icons = gtk_window_get_default_icon_list();
    GdkPixbuf* largest = nullptr;
    for (GList* l = icons; l != nullptr; l = l->next) {
      auto* pixbuf = GDK_PIXBUF(l->data);
      // The widest icon in the list is chosen.
      if (largest == nullptr || gdk_pixbuf_get_width(pixbuf) > gdk_pixbuf_get_width(largest)) {
        largest = pixbuf;
      }
    }
    // Referenced before g_list_free, which frees only the list cells and not the pixbufs.
    if (largest != nullptr) g_object_ref(largest);
    g_list_free(icons);
    if (largest != nullptr) return largest;
  }
  if (GdkPixbuf* themed =
          gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), "application-x-executable", 48,
                                   GTK_ICON_LOOKUP_FORCE_SIZE, nullptr)) {
    return themed;
  }
  return DrawnIcon();
}

}  // namespace

TTrayIcon::TTrayIcon(TNativeWindow iconWindow, std::function<std::string()> title)
    : FIconWindow(iconWindow), FTitle(std::move(title)) {}

TTrayIcon::~TTrayIcon() = default;

bool TTrayIcon::Reachable() const {
  return FVisible && (FItem != nullptr || (FXEmbed != nullptr && FXEmbed->Embedded()));
}

void TTrayIcon::SetVisible(bool visible) {
  // Repeating the current value does nothing, so a shown icon is never registered twice.
  if (visible == FVisible) return;
  FVisible = visible;
  if (!visible) {
    FItem.reset();
    FXEmbed.reset();
    return;
  }
  GdkPixbuf* icon = TrayIconPixbuf(GtkWindowOf(FIconWindow));
  const std::string title = FTitle ? FTitle() : std::string();
  FItem = TStatusNotifierItem::Register(icon, title, FMenu);
  if (FItem) {
    // The lambdas capture this; that is sound because the backends belong to this object and are
    // destroyed along with it.
    FItem->OnActivate = [this] {
      if (OnClick) OnClick();
    };
    FItem->OnMenuItemClick = [this](std::int32_t tag) {
      if (OnMenuItemClick) OnMenuItemClick(tag);
    };
  } else {
    FXEmbed = std::make_unique<TXEmbedTrayIcon>(icon, title);
    FXEmbed->SetMenu(FMenu);
    FXEmbed->OnActivate = [this] {
      if (OnClick) OnClick();
    };
    FXEmbed->OnMenuItemClick = [this](std::int32_t tag) {
      if (OnMenuItemClick) OnMenuItemClick(tag);
    };
  }
  // Each backend took its own reference to the icon, so this one can be dropped.
  g_object_unref(icon);
}

void TTrayIcon::SetMenu(std::vector<TTrayMenuEntry> entries) {
  FMenu = std::move(entries);
  if (FItem) FItem->SetMenu(FMenu);
  if (FXEmbed) FXEmbed->SetMenu(FMenu);
}

}  // namespace kru
