/*
 * Sends notifications to the session bus notification service and routes the user's clicks back to
 * the caller by name. Present connects on first use through Connect, which subscribes to the
 * service's ActionInvoked and NotificationClosed signals. The id in each Notify reply is mapped to
 * the caller's name in FNames. Clicked looks an id up in that map and Closed drops it, both only
 * for signals whose sender is the owner recorded by the last Present. Every bus call is
 * synchronous with the same timeout, and the signal callbacks hold a raw pointer to this object,
 * so the destructor unsubscribes them before releasing the bus.
 */
#include "platform/system/desktop_notifications.h"

#include <gio/gio.h>

#include <utility>

namespace kru {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kTimeoutMs = 10000;
// Upper bound on FNames. Past it, the entry with the smallest id is dropped, which is the oldest
// only while the service keeps issuing rising ids.
constexpr std::size_t kRememberedNotifications = 1000;

// True when the service renders markup in bodies, so that the text must be escaped to show as
// written.
bool UsesBodyMarkup(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kService, kPath, kService, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
      G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
  // A failed or mistyped call counts as no markup support, so the body is then sent unescaped.
  if (reply == nullptr) return false;
  bool markup = false;
  GVariantIter* caps = nullptr;
  const gchar* cap = nullptr;
  g_variant_get(reply, "(as)", &caps);
  // "&s" borrows each string from the reply, so no item needs freeing; only the iterator and the
  // reply are released afterwards.
  while (g_variant_iter_loop(caps, "&s", &cap)) {
    if (g_strcmp0(cap, "body-markup") == 0) markup = true;
  }
  g_variant_iter_free(caps);
  g_variant_unref(reply);
  return markup;
}

// The unique name of the service's current owner; empty when nobody provides it.
std::string ServiceOwner(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      g_variant_new("(s)", kService), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kTimeoutMs,
      nullptr, nullptr);
  // Covers both a bus error and a name nobody owns, because GetNameOwner answers with an error
  // then; the caller reads the empty result as no service.
  if (reply == nullptr) return {};
  const gchar* owner = nullptr;
  // "&s" points into the reply, so the text is copied into `result` before the reply is released.
  g_variant_get(reply, "(&s)", &owner);
  std::string result = owner;
  g_variant_unref(reply);
  return result;
}

}  // namespace

TDesktopNotifications::TDesktopNotifications(std::string appName, TIconImage appIcon,
                                             std::function<void(const std::string&)> onClick)
    : FAppName(std::move(appName)), FAppIcon(std::move(appIcon)), FOnClick(std::move(onClick)) {}

TDesktopNotifications::~TDesktopNotifications() {
  // Nothing was subscribed unless Connect got a bus, so an object that never showed anything has
  // nothing to release.
  if (FBus == nullptr) return;
  g_dbus_connection_signal_unsubscribe(FBus, FActionSubscription);
  g_dbus_connection_signal_unsubscribe(FBus, FClosedSubscription);
  g_object_unref(FBus);
}

bool TDesktopNotifications::Connect() {
  // The connection and its subscriptions are made once and reused. A failed attempt leaves FBus
  // null, so the next Present tries again.
  if (FBus != nullptr) return true;
  FBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (FBus == nullptr) return false;
  // The bus fills in each signal's sender; Clicked and Closed compare it with the owner that
  // showed the notifications.
  FActionSubscription = g_dbus_connection_signal_subscribe(
      FBus, kService, kService, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
         GVariant* parameters, gpointer self) {
        // A signal with any other signature is ignored rather than read with the wrong format.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
        guint32 id = 0;
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        static_cast<TDesktopNotifications*>(self)->Clicked(sender != nullptr ? sender : "", id,
                                                           action);
      },
      this, nullptr);
  FClosedSubscription = g_dbus_connection_signal_subscribe(
      FBus, kService, kService, "NotificationClosed", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
         GVariant* parameters, gpointer self) {
        // The reason is read only to unpack the tuple; whatever the reason, the entry is removed.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
        guint32 id = 0;
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        static_cast<TDesktopNotifications*>(self)->Closed(sender != nullptr ? sender : "", id);
      },
      this, nullptr);
  return true;
}

bool TDesktopNotifications::Present(const std::string& name, const std::string& title,
                                    const std::string& body) {
  if (!Connect()) return false;
  // Signals count only from the process that showed the notifications; another owner of the
  // name numbers its notifications anew.
  const std::string owner = ServiceOwner(FBus);
  // No owner means no service, and nothing is sent.
  if (owner.empty()) return false;
  // A new owner numbers its notifications anew, so ids kept from the old owner could later name
  // the wrong notification; the whole map is dropped.
  if (owner != FOwner) {
    FOwner = owner;
    FNames.clear();
  }
  std::string shownBody = body;
  // Capabilities are asked on every call, so a service that changed since the last call is still
  // handled correctly.
  if (UsesBodyMarkup(FBus)) {
    // Escaping turns characters such as < and & into entities, so a body like "a<b" shows
    // literally instead of being read as markup.
    gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
    shownBody = escaped;
    g_free(escaped);
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // Actions are key and label pairs: "default" is the key that Clicked accepts, and "Open" is its
  // label.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!FAppIcon.Pixels.empty()) {
    // The byte array and the fields around it follow the image-data hint layout: width, height,
    // row stride, alpha flag, bits per sample, channels, then the pixels.
    GVariant* pixels = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, FAppIcon.Pixels.data(),
                                                 FAppIcon.Pixels.size(), 1);
    g_variant_builder_add(
        &hints, "{sv}", "image-data",
        g_variant_new("(iiibii@ay)", FAppIcon.Width, FAppIcon.Height, FAppIcon.RowStride,
                      FAppIcon.HasAlpha, FAppIcon.BitsPerSample, FAppIcon.Channels, pixels));
  }
  GVariant* reply = g_dbus_connection_call_sync(
      FBus, kService, kPath, kService, "Notify",
      g_variant_new("(susssasa{sv}i)", FAppName.c_str(), 0u, "", title.c_str(), shownBody.c_str(),
                    &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
  if (reply == nullptr) return false;
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  // If an id comes back again, the newer name replaces the older one.
  FNames[id] = name;
  // A service that never reports closed notifications must not make the list grow forever.
  if (FNames.size() > kRememberedNotifications) FNames.erase(FNames.begin());
  return true;
}

void TDesktopNotifications::Clicked(const std::string& sender, unsigned id,
                                    const std::string& action) {
  // Only the default action counts, and only from the recorded owner; a signal from an earlier
  // owner is ignored.
  if (sender != FOwner || action != "default") return;
  const auto it = FNames.find(id);
  if (it == FNames.end()) return;
  // The name is copied before the callback runs, because the callback may call Present, which can
  // clear or trim FNames and invalidate `it`.
  const std::string name = it->second;
  if (FOnClick) FOnClick(name);
}

void TDesktopNotifications::Closed(const std::string& sender, unsigned id) {
  // A click leaves the entry in place; only a close from the owner removes it.
  if (sender == FOwner) FNames.erase(id);
}

}  // namespace kru
