/*
 * Publishes the application's tray icon on the session bus as a StatusNotifierItem and serves its
 * menu over com.canonical.dbusmenu. Register checks that a watcher is running, builds the item and
 * loads the menu. Export then registers both object paths, takes a unique bus name and hands that
 * name to the watcher. SetMenu copies the entries and flattens them into FNodes, whose indexes are
 * the dbusmenu item ids that the GDBus callbacks answer from. Clicks reach the owner through
 * OnActivate and OnMenuItemClick, each called only after the bus reply has been sent.
 */
#include "platform/tray/status_notifier_item.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/ui/menu_widgets.h"

namespace kru {

namespace {

// Used both as the bus name that Register probes and as the interface name that Export calls.
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kItemPath[] = "/StatusNotifierItem";
// Given to hosts through the item's Menu property, and the path that LayoutUpdated is emitted
// from.
constexpr char kMenuPath[] = "/MenuBar";
// Every synchronous bus call here waits at most this long, so an unresponsive bus stalls the
// caller for up to two seconds per call.
constexpr int kBusTimeoutMs = 2000;

// GDBus checks incoming calls and property reads against this description, so anything a handler
// below answers must also be declared here.
constexpr char kIntrospection[] = R"xml(<node>
 <interface name="org.kde.StatusNotifierItem">
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/><signal name="NewIcon"/><signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
 </interface>
 <interface name="com.canonical.dbusmenu">
  <method name="GetLayout"><arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/><arg type="as" name="propertyNames" direction="in"/><arg type="u" name="revision" direction="out"/><arg type="(ia{sv}av)" name="layout" direction="out"/></method>
  <method name="GetGroupProperties"><arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/><arg type="a(ia{sv})" name="properties" direction="out"/></method>
  <method name="GetProperty"><arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/><arg type="v" name="value" direction="out"/></method>
  <method name="Event"><arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/><arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/></method>
  <method name="EventGroup"><arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/></method>
  <method name="AboutToShow"><arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/></method>
  <method name="AboutToShowGroup"><arg type="ai" name="ids" direction="in"/><arg type="ai" name="updatesNeeded" direction="out"/><arg type="ai" name="idErrors" direction="out"/></method>
  <signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ias)" name="removedProps"/></signal>
  <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
  <signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
 </interface>
</node>)xml";

// Parsed once, on first use; if parsing fails, the null result is kept and every Export then
// fails.
GDBusNodeInfo* Introspection() {
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return info;
}

// A null or empty list means every property is wanted, since dbusmenu hosts send an empty list to
// ask for all of them. Example: names {"label", null} wants "label" but not "enabled".
bool Wanted(const char* const* names, const char* name) {
  if (names == nullptr || names[0] == nullptr) return true;
  for (; *names != nullptr; ++names) {
    if (std::strcmp(*names, name) == 0) return true;
  }
  return false;
}

// A floating empty a(iiay), for the pixmap properties that carry no image.
GVariant* EmptyPixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// One size of the icon as ARGB32 in network byte order.
GVariant* Pixmap(GdkPixbuf* icon, int size) {
  // Scaled to a square, so an icon that is not square is stretched.
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_BILINEAR);
  // Makes sure there are four channels so the loop can read four bytes per pixel; the extra ref
  // gives both branches one reference to drop below.
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(scaled) ? g_object_ref(scaled)
                                                     : gdk_pixbuf_add_alpha(scaled, FALSE, 0, 0, 0);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  std::string argb(static_cast<std::size_t>(size) * size * 4, '\0');
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Rows are stepped by rowstride, which may be larger than size*4 because of padding, while
      // the output is packed tightly.
      const guchar* p = pixels + y * stride + x * 4;
      char* q = argb.data() + (static_cast<std::size_t>(y) * size + x) * 4;
      // Pixbuf bytes come as R,G,B,A and the output wants A,R,G,B, so a pixel 10 20 30 FF becomes
      // FF 10 20 30.
      q[0] = static_cast<char>(p[3]);
      q[1] = static_cast<char>(p[0]);
      q[2] = static_cast<char>(p[1]);
      q[3] = static_cast<char>(p[2]);
    }
  }
  g_object_unref(rgba);
  g_object_unref(scaled);
  // The bytes are copied into the variant, so the local string can go away when the function
  // returns.
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  return g_variant_new("(ii@ay)", size, size, bytes);
}

// The image as a PNG of 16 by 16 pixels, as dbusmenu's icon-data wants it; empty when the
// bytes are no image.
std::string PngIcon(const std::string& bytes) {
  // The loader works out the image format from the bytes. Close is called even when the write
  // failed so the loader is finished either way, and both steps must succeed.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  std::string png;
  const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()),
                                            bytes.size(), nullptr);
  if (gdk_pixbuf_loader_close(loader, nullptr) && read) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
      // Forced to 16 by 16, so an image that is not square is stretched.
      GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, 16, 16, GDK_INTERP_BILINEAR);
      gchar* buffer = nullptr;
      gsize size = 0;
      if (scaled != nullptr &&
          gdk_pixbuf_save_to_buffer(scaled, &buffer, &size, "png", nullptr, nullptr)) {
        png.assign(buffer, size);
        g_free(buffer);
      }
      if (scaled != nullptr) g_object_unref(scaled);
    }
  }
  g_object_unref(loader);
  return png;
}

}  // namespace

std::unique_ptr<TStatusNotifierItem> TStatusNotifierItem::Register(
    GdkPixbuf* icon, const std::string& title, const std::vector<TTrayMenuEntry>& menu) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return nullptr;
  // A failed NameHasOwner call leaves hasWatcher false, so it ends in nullptr exactly as if no
  // watcher ran.
  GVariant* owned = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      kBusTimeoutMs, nullptr, nullptr);
  gboolean hasWatcher = FALSE;
  if (owned != nullptr) {
    g_variant_get(owned, "(b)", &hasWatcher);
    g_variant_unref(owned);
  }
  if (!hasWatcher) {
    // Only on this path is the bus released here; once the item exists, its destructor drops the
    // reference.
    g_object_unref(bus);
    return nullptr;
  }
  std::unique_ptr<TStatusNotifierItem> item(new TStatusNotifierItem(bus, icon, title));
  // The menu is set before Export so hosts find nodes on their first GetLayout. No LayoutUpdated
  // is emitted yet because the menu object is not registered.
  item->SetMenu(menu);
  // On failure the unique_ptr destroys the item, and its destructor undoes whatever Export had
  // registered or owned so far.
  if (!item->Export()) return nullptr;
  return item;
}

// Takes over the caller's reference to the bus and adds its own reference to the icon; the
// destructor drops both.
TStatusNotifierItem::TStatusNotifierItem(GDBusConnection* bus, GdkPixbuf* icon, std::string title)
    : FBus(bus),
      FIcon(icon != nullptr ? GDK_PIXBUF(g_object_ref(icon)) : nullptr),
      FTitle(std::move(title)) {}

TStatusNotifierItem::~TStatusNotifierItem() {
  // Unregistering first stops the bus from dispatching further calls to this item.
  if (FItemRegistration != 0) g_dbus_connection_unregister_object(FBus, FItemRegistration);
  if (FMenuRegistration != 0) g_dbus_connection_unregister_object(FBus, FMenuRegistration);
  if (!FBusName.empty()) {
    // The watcher sees the name go and forgets the item.
    GVariant* released = g_dbus_connection_call_sync(
        FBus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ReleaseName", g_variant_new("(s)", FBusName.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
        kBusTimeoutMs, nullptr, nullptr);
    if (released != nullptr) g_variant_unref(released);
  }
  if (FIcon != nullptr) g_object_unref(FIcon);
  g_object_unref(FBus);
}

bool TStatusNotifierItem::Export() {
  // The vtables live in static storage, so they outlive every registration; each registration gets
  // this item as its user data.
  static const GDBusInterfaceVTable itemVTable = {&ItemMethod, &ItemProperty, nullptr, {}};
  static const GDBusInterfaceVTable menuVTable = {&MenuMethod, &MenuProperty, nullptr, {}};
  GDBusNodeInfo* info = Introspection();
  if (info == nullptr) return false;
  FItemRegistration = g_dbus_connection_register_object(
      FBus, kItemPath, g_dbus_node_info_lookup_interface(info, "org.kde.StatusNotifierItem"),
      &itemVTable, this, nullptr, nullptr);
  FMenuRegistration = g_dbus_connection_register_object(
      FBus, kMenuPath, g_dbus_node_info_lookup_interface(info, "com.canonical.dbusmenu"),
      &menuVTable, this, nullptr, nullptr);
  // If only one path registered, it is left for the destructor to unregister.
  if (FItemRegistration == 0 || FMenuRegistration == 0) return false;

  // The pid and a per-process counter keep each item's name unique on the bus: the second item of
  // process 1234 asks for org.kde.StatusNotifierItem-1234-2.
  static int counter = 0;
  const std::string name =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  GVariant* requested = g_dbus_connection_call_sync(
      FBus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr);
  if (requested == nullptr) return false;
  guint32 reply = 0;
  g_variant_get(requested, "(u)", &reply);
  g_variant_unref(requested);
  // With DO_NOT_QUEUE the name is either owned at once or refused, so any reply other than
  // PRIMARY_OWNER counts as failure.
  if (reply != 1 /* PRIMARY_OWNER */) return false;
  // Stored only once the name is owned, so the destructor releases only a name this item actually
  // holds.
  FBusName = name;

  GError* error = nullptr;
  // The watcher receives only the bus name; hosts then read the item at kItemPath and find the
  // menu through its Menu property.
  GVariant* registered = g_dbus_connection_call_sync(
      FBus, kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", FBusName.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs,
      nullptr, &error);
  if (registered == nullptr) {
    g_error_free(error);
    return false;
  }
  g_variant_unref(registered);
  return true;
}

void TStatusNotifierItem::SetMenu(const std::vector<TTrayMenuEntry>& menu) {
  // The item keeps its own copy because FNodes points into the entries and must not depend on the
  // caller's vector.
  FMenu = menu;
  FNodes.clear();
  // Node 0 is the root and has no entry; it is the id hosts ask for when they want the whole menu.
  FNodes.emplace_back();
  Flatten(FMenu, 0);
  // Icons are kept by content across menus; a page that keeps making new images starts
  // the store afresh now and then.
  if (FIconData.size() > 256) FIconData.clear();
  // The revision rises with every change, and LayoutUpdated with parent 0 tells hosts to fetch the
  // whole tree again. It is skipped during Register, before the menu is exported.
  ++FRevision;
  if (FMenuRegistration != 0) {
    g_dbus_connection_emit_signal(FBus, nullptr, kMenuPath, "com.canonical.dbusmenu",
                                  "LayoutUpdated", g_variant_new("(ui)", FRevision, 0), nullptr);
  }
}

// Ids are given depth-first in pre-order. For [A{A1, A2}, B], A is 1, A1 is 2, A2 is 3 and B is 4;
// the root's children are [1, 4] and A's are [2, 3].
void TStatusNotifierItem::Flatten(const std::vector<TTrayMenuEntry>& entries, int parent) {
  for (const TTrayMenuEntry& entry : entries) {
    const int id = static_cast<int>(FNodes.size());
    FNodes.emplace_back();
    // Indexes are used instead of references because emplace_back in the recursive calls can
    // reallocate FNodes.
    FNodes[id].Entry = &entry;
    FNodes[parent].Children.push_back(id);
    Flatten(entry.Children, id);
  }
}

// Keyed by the image bytes rather than the pointer, so equal images held by different entries are
// decoded once. A failed decode is stored as an empty string and never retried. The returned
// reference stays valid until SetMenu clears the store.
const std::string& TStatusNotifierItem::IconData(const std::shared_ptr<const std::string>& image) {
  auto it = FIconData.find(*image);
  if (it == FIconData.end()) it = FIconData.emplace(*image, PngIcon(*image)).first;
  return it->second;
}

GVariant* TStatusNotifierItem::Properties(int id, const char* const* names) const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  const TNode& node = FNodes[id];
  // The root reports only that its children form a submenu.
  if (node.Entry == nullptr) {
    if (Wanted(names, "children-display")) {
      g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
    }
    return g_variant_builder_end(&builder);
  }
  const TTrayMenuEntry& entry = *node.Entry;
  // A separator reports only its type and never a label.
  if (IsMenuSeparatorCaption(entry.Caption)) {
    if (Wanted(names, "type")) {
      g_variant_builder_add(&builder, "{sv}", "type", g_variant_new_string("separator"));
    }
  } else if (Wanted(names, "label")) {
    // g_variant_new_string needs valid UTF-8, so any invalid bytes in the caption are replaced
    // first.
    gchar* valid =
        g_utf8_make_valid(entry.Caption.data(), static_cast<gssize>(entry.Caption.size()));
    g_variant_builder_add(&builder, "{sv}", "label",
                          g_variant_new_string(MenuMnemonicCaption(valid).c_str()));
    g_free(valid);
  }
  if (Wanted(names, "enabled")) {
    g_variant_builder_add(&builder, "{sv}", "enabled", g_variant_new_boolean(entry.Enabled));
  }
  // Children under a separator are not offered as a submenu.
  if (!entry.Children.empty() && !IsMenuSeparatorCaption(entry.Caption) &&
      Wanted(names, "children-display")) {
    g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
  }
  if (entry.Image && Wanted(names, "icon-data")) {
    // IconData fills the cache, which is why this const method needs the const_cast.
    const std::string& png = const_cast<TStatusNotifierItem*>(this)->IconData(entry.Image);
    // An image that fails to decode produces no icon-data key at all, rather than an empty array.
    if (!png.empty()) {
      g_variant_builder_add(
          &builder, "{sv}", "icon-data",
          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, png.data(), png.size(), 1));
    }
  }
  return g_variant_builder_end(&builder);
}

// A depth of -1 means the whole subtree, 0 means only the node itself, and n counts down one per
// level. For example, depth 1 from the root gives the root and its direct children, each with an
// empty child array.
GVariant* TStatusNotifierItem::Layout(int id, int depth, const char* const* names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (depth != 0) {
    for (const int child : FNodes[id].Children) {
      g_variant_builder_add(&children, "v", Layout(child, depth < 0 ? -1 : depth - 1, names));
    }
  }
  // The floating variants from Properties and the builder are taken over by the enclosing tuple
  // through the @ formats.
  return g_variant_new("(i@a{sv}@av)", id, Properties(id, names), g_variant_builder_end(&children));
}

GVariant* TStatusNotifierItem::IconPixmaps() const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  if (FIcon != nullptr) {
    // Four sizes let the host pick the one closest to its panel; without an icon the array is
    // empty.
    for (const int size : {16, 22, 32, 48})
      g_variant_builder_add_value(&builder, Pixmap(FIcon, size));
  }
  return g_variant_builder_end(&builder);
}

void TStatusNotifierItem::ItemMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* method, GVariant*,
                                     GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<TStatusNotifierItem*>(data);
  // ContextMenu, SecondaryActivate and Scroll are answered here as well but otherwise ignored.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The reply goes first: the handler may hide the icon and so destroy this object.
  if (std::strcmp(method, "Activate") == 0 && self->OnActivate) {
    // A copy, because the handler may destroy this item, and OnActivate with it, while it runs.
    std::function<void()> run = self->OnActivate;
    run();
  }
}

GVariant* TStatusNotifierItem::ItemProperty(GDBusConnection*, const gchar*, const gchar*,
                                            const gchar*, const gchar* name, GError**,
                                            gpointer data) {
  const auto* self = static_cast<const TStatusNotifierItem*>(data);
  const std::string property = name;
  if (property == "Category") return g_variant_new_string("ApplicationStatus");
  // Id and Title both report the title.
  if (property == "Id" || property == "Title") return g_variant_new_string(self->FTitle.c_str());
  if (property == "Status") return g_variant_new_string("Active");
  if (property == "WindowId") return g_variant_new_int32(0);
  if (property == "IconPixmap") return self->IconPixmaps();
  if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") return EmptyPixmaps();
  if (property == "ToolTip") {
    // The tuple holds icon name, icon pixmaps, title and body; only the title is filled.
    return g_variant_new("(s@a(iiay)ss)", "", EmptyPixmaps(), self->FTitle.c_str(), "");
  }
  if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (property == "Menu") return g_variant_new_object_path(kMenuPath);
  // Every remaining declared property is of type s, so an empty string fits each of them.
  return g_variant_new_string("");
}

void TStatusNotifierItem::MenuMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* method, GVariant* parameters,
                                     GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<TStatusNotifierItem*>(data);
  const std::string name = method;
  // Ids from hosts index FNodes, so each one is checked against this count.
  const int count = static_cast<int>(self->FNodes.size());
  if (name == "GetLayout") {
    gint32 parent = 0, depth = -1;
    const gchar** names = nullptr;
    g_variant_get(parameters, "(ii^a&s)", &parent, &depth, &names);
    // An unknown parent falls back to the root rather than causing an error.
    if (parent < 0 || parent >= count) parent = 0;
    GVariant* layout = self->Layout(parent, depth, names);
    // ^a&s borrows the strings from parameters, so only the array itself is freed.
    g_free(names);
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(u@(ia{sv}av))", self->FRevision, layout));
  } else if (name == "GetGroupProperties") {
    GVariantIter* ids = nullptr;
    const gchar** names = nullptr;
    g_variant_get(parameters, "(ai^a&s)", &ids, &names);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ia{sv})"));
    gint32 id = 0;
    while (g_variant_iter_next(ids, "i", &id)) {
      // Unknown ids are silently left out of the reply.
      if (id >= 0 && id < count) {
        g_variant_builder_add(&builder, "(i@a{sv})", id, self->Properties(id, names));
      }
    }
    g_variant_iter_free(ids);
    g_free(names);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&builder)));
  } else if (name == "GetProperty") {
    gint32 id = 0;
    const gchar* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    GVariant* value = nullptr;
    if (id >= 0 && id < count) {
      // Properties is asked for this one name only. It yields nothing when the node does not
      // report it, such as label on a separator or icon-data for an image that does not decode.
      const char* names[] = {property, nullptr};
      GVariant* all = self->Properties(id, names);
      value = g_variant_lookup_value(all, property, nullptr);
      // ref_sink followed by unref frees the floating dictionary; value keeps its own reference.
      g_variant_unref(g_variant_ref_sink(all));
    }
    if (value == nullptr) {
      g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error",
                                                 "No such property");
    } else {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
      g_variant_unref(value);
    }
  } else if (name == "Event" || name == "EventGroup") {
    std::vector<int> clicked;
    std::vector<gint32> errors;
    // Out-of-range ids go to errors, which only EventGroup reports back. Any event other than
    // clicked is ignored.
    const auto take = [&](gint32 id, const gchar* event) {
      if (id < 0 || id >= count) {
        errors.push_back(id);
      } else if (std::strcmp(event, "clicked") == 0) {
        clicked.push_back(id);
      }
    };
    if (name == "Event") {
      gint32 id = 0;
      const gchar* event = nullptr;
      g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
      take(id, event);
      // The reply goes out before any click handler runs.
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      GVariantIter* events = nullptr;
      g_variant_get(parameters, "(a(isvu))", &events);
      gint32 id = 0;
      const gchar* event = nullptr;
      while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) take(id, event);
      g_variant_iter_free(events);
      g_dbus_method_invocation_return_value(
          invocation,
          g_variant_new("(@ai)", g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, errors.data(),
                                                           errors.size(), sizeof(gint32))));
    }
    // Tags first: a handler may change the menu and so the nodes.
    std::vector<std::int32_t> tags;
    for (const int id : clicked) {
      const TTrayMenuEntry* entry = self->FNodes[id].Entry;
      // Only enabled, clickable entries report their tag; the root has no entry and is skipped.
      if (entry != nullptr && entry->Clickable && entry->Enabled) tags.push_back(entry->Tag);
    }
    if (self->OnMenuItemClick) {
      // A copy, so the handler survives if one call destroys this item; the loop then runs only on
      // locals.
      std::function<void(std::int32_t)> run = self->OnMenuItemClick;
      for (const std::int32_t tag : tags) run(tag);
    }
  } else if (name == "AboutToShow") {
    // No update is ever needed before showing, since every menu change is already announced by
    // LayoutUpdated.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (name == "AboutToShowGroup") {
    // Two empty lists: no id needs an update and none failed.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  } else {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "Unknown method");
  }
}

GVariant* TStatusNotifierItem::MenuProperty(GDBusConnection*, const gchar*, const gchar*,
                                            const gchar*, const gchar* name, GError**, gpointer) {
  const std::string property = name;
  // IconThemePath is the only other declared property; it is of type as and gets the empty list at
  // the end.
  if (property == "Version") return g_variant_new_uint32(3);
  if (property == "TextDirection") return g_variant_new_string("ltr");
  if (property == "Status") return g_variant_new_string("normal");
  return g_variant_new_strv(nullptr, 0);
}

}  // namespace kru
