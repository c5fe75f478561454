// A StatusNotifierWatcher for tests, on the session bus it is started on: it takes the items
// that register and writes "registered <bus name>" and "unregistered <bus name>" lines to the
// file named by its argument.

#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The file every result line is appended to. Each write is followed by a flush, so a test reading
// the file sees a line as soon as it is written.
FILE* out = nullptr;
GDBusNodeInfo* info = nullptr;

// Introspection data for the single interface that main registers as interfaces[0]. It has two
// register methods and three read-only properties, so no property setter is needed.
constexpr char kXml[] = R"xml(<node><interface name="org.kde.StatusNotifierWatcher">
 <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
 <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
 <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
 <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
 <property name="ProtocolVersion" type="i" access="read"/>
</interface></node>)xml";

// Called by a name watch from Method when the watched bus name has no owner. It writes one
// "unregistered" line per watch.
void Vanished(GDBusConnection*, const gchar* name, gpointer) {
  std::fprintf(out, "unregistered %s\n", name);
  std::fflush(out);
}

void Method(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
            const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
            gpointer) {
  if (std::strcmp(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    // A service argument that starts with '/' is an object path, not a bus name, so the sender's
    // unique name identifies the item instead. For example, "/StatusNotifierItem" sent from
    // ":1.42" is logged as "registered :1.42".
    const std::string name = service[0] == '/' ? sender : service;
    std::fprintf(out, "registered %s\n", name.c_str());
    std::fflush(out);
    // The watch is never removed. An item that registers twice has two watches, so it gets two
    // "unregistered" lines when it leaves.
    g_bus_watch_name_on_connection(bus, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                   Vanished, nullptr, nullptr);
  }
  // Every call gets an empty reply, including RegisterStatusNotifierHost, which is accepted but
  // not recorded.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* Property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                   GError**, gpointer) {
  if (std::strcmp(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (std::strcmp(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  // Any other property name, in practice RegisteredStatusNotifierItems, gets an empty string list.
  return g_variant_new_strv(nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means a bad argument or an unopenable file; 1 means no session bus.
  if (argc != 2) return 2;
  out = std::fopen(argv[1], "a");
  if (out == nullptr) return 2;
  info = g_dbus_node_info_new_for_xml(kXml, nullptr);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return 1;
  static const GDBusInterfaceVTable vtable = {Method, Property, nullptr, {}};
  g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", info->interfaces[0], &vtable,
                                    nullptr, nullptr, nullptr);
  // "watching" is written once the well-known name is owned. A test can wait for that line before
  // starting items.
  g_bus_own_name_on_connection(
      bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer) {
        std::fprintf(out, "watching\n");
        std::fflush(out);
      },
      nullptr, nullptr, nullptr);
  // Nothing quits this loop, so the process runs until it is ended from outside.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}
