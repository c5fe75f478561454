/*
 * Declares the session-bus tray item. Register builds and exports it, SetMenu replaces its menu at
 * any time, and the static callbacks answer host calls with the object as user data. The item owns
 * a bus reference, an icon reference, its bus name and two object registrations, all given up in
 * the destructor, so it cannot be copied.
 */
#pragma once
// A StatusNotifierItem on the session bus, registered with org.kde.StatusNotifierWatcher,
// with its menu exported over com.canonical.dbusmenu.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/tray/tray_icon.h"

namespace kru {

class TStatusNotifierItem {
 public:
  // Registers the item; nullptr when no watcher runs on the session bus or the bus
  // refuses the item.
  static std::unique_ptr<TStatusNotifierItem> Register(GdkPixbuf* icon, const std::string& title,
                                                       const std::vector<TTrayMenuEntry>& menu);
  ~TStatusNotifierItem();
  TStatusNotifierItem(const TStatusNotifierItem&) = delete;
  TStatusNotifierItem& operator=(const TStatusNotifierItem&) = delete;

  void SetMenu(const std::vector<TTrayMenuEntry>& menu);

  std::function<void()> OnActivate;
  std::function<void(std::int32_t tag)> OnMenuItemClick;

 private:
  // One dbusmenu item: its index in FNodes is its id, and Children holds the ids of its children.
  struct TNode {
    const TTrayMenuEntry* Entry = nullptr;  // null for the root
    std::vector<int> Children;
  };

  TStatusNotifierItem(GDBusConnection* bus, GdkPixbuf* icon, std::string title);
  bool Export();
  void Flatten(const std::vector<TTrayMenuEntry>& entries, int parent);
  GVariant* Properties(int id, const char* const* names) const;
  GVariant* Layout(int id, int depth, const char* const* names) const;
  GVariant* IconPixmaps() const;
  const std::string& IconData(const std::shared_ptr<const std::string>& image);

  static void ItemMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                         const gchar* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* ItemProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* name, GError**, gpointer self);
  static void MenuMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                         const gchar* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* MenuProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* name, GError**, gpointer self);

  GDBusConnection* FBus;
  GdkPixbuf* FIcon;
  std::string FTitle;
  // Empty until the name is owned; the destructor releases it only when it is set.
  std::string FBusName;
  guint FItemRegistration = 0;
  guint FMenuRegistration = 0;
  // Starts at 1, rises with each SetMenu and is returned with every layout.
  guint FRevision = 1;
  // The owned copy that the nodes point into; only SetMenu replaces it, and it rebuilds FNodes
  // right away.
  std::vector<TTrayMenuEntry> FMenu;
  std::vector<TNode> FNodes;
  std::unordered_map<std::string, std::string> FIconData;  // image bytes to PNG
};

}  // namespace kru
