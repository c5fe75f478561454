/*
 * Ends the user's session or the machine through systemd-logind's D-Bus manager on the system bus,
 * with blocking calls. Call wraps g_dbus_connection_call_sync and turns a failure into text
 * through TakeError. CurrentSessionId finds the session a logoff ends, and EndSession picks the
 * manager method for each TSessionEnd.
 */
#include "platform/system/session_manager.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>

namespace kru {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr int kTimeoutMs = 25000;

std::string TakeError(GError* error) {
  if (error == nullptr) return "Unknown error";
  // Removes the remote D-Bus error name from the message, leaving only the readable text.
  g_dbus_error_strip_remote_error(error);
  std::string text = error->message;
  g_error_free(error);
  return text;
}

// Calls a method; the reply (null on failure, with `error` set).
GVariant* Call(GDBusConnection* bus, const char* path, const char* interface, const char* method,
               GVariant* parameters, const GVariantType* replyType, std::string& error) {
  GError* failure = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, kLogind, path, interface, method, parameters, replyType,
                                  G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &failure);
  // When `replyType` is given, a reply of another type also fails here.
  if (reply == nullptr) error = TakeError(failure);
  return reply;
}

// The id of the session this process belongs to: $XDG_SESSION_ID, else what logind reports
// for our process.
bool CurrentSessionId(GDBusConnection* bus, std::string& id, std::string& error) {
  if (const char* fromEnv = std::getenv("XDG_SESSION_ID"); fromEnv != nullptr && *fromEnv) {
    id = fromEnv;
    return true;
  }
  GVariant* reply =
      Call(bus, kManagerPath, kManager, "GetSessionByPID",
           g_variant_new("(u)", static_cast<guint32>(getpid())), G_VARIANT_TYPE("(o)"), error);
  if (reply == nullptr) return false;
  const gchar* path = nullptr;
  // "&o" borrows the path from the reply, so it is copied before the reply is released.
  g_variant_get(reply, "(&o)", &path);
  const std::string sessionPath = path;
  g_variant_unref(reply);
  GVariant* property = Call(bus, sessionPath.c_str(), "org.freedesktop.DBus.Properties", "Get",
                            g_variant_new("(ss)", "org.freedesktop.login1.Session", "Id"),
                            G_VARIANT_TYPE("(v)"), error);
  if (property == nullptr) return false;
  GVariant* value = nullptr;
  g_variant_get(property, "(v)", &value);
  // An Id that is not a string leaves `id` empty, which is reported below as an unknown session.
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) id = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  g_variant_unref(property);
  if (id.empty()) error = "The session of this process is not known";
  return !id.empty();
}

}  // namespace

bool EndSession(TSessionEnd what, bool interactive, std::string& error) {
  GError* failure = nullptr;
  // logind listens on the system bus; the reference taken here is released once the call is done.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &failure);
  if (bus == nullptr) {
    error = TakeError(failure);
    return false;
  }
  GVariant* reply = nullptr;
  switch (what) {
    case TSessionEnd::Logoff: {
      std::string id;
      if (CurrentSessionId(bus, id, error)) {
        reply = Call(bus, kManagerPath, kManager, "TerminateSession",
                     g_variant_new("(s)", id.c_str()), nullptr, error);
      }
      break;
    }
    case TSessionEnd::Reboot:
      // `interactive` is passed to logind as its interactive flag, which decides whether the user
      // may be asked to authorize the action.
      reply = Call(bus, kManagerPath, kManager, "Reboot", g_variant_new("(b)", interactive),
                   nullptr, error);
      break;
    case TSessionEnd::PowerOff:
      reply = Call(bus, kManagerPath, kManager, "PowerOff", g_variant_new("(b)", interactive),
                   nullptr, error);
      break;
  }
  g_object_unref(bus);
  // A null reply covers every failure path, including a logoff whose session id was not found, and
  // `error` was set on each of them.
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace kru
