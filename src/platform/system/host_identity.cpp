/*
 * Reads the host and login names from GLib, and falls back when GLib returns null.
 */
#include "platform/system/host_identity.h"

#include <glib.h>

namespace kru {

std::string HostName() {
  const gchar* name = g_get_host_name();
  return name != nullptr ? name : "localhost";
}

std::string LoginName() {
  const gchar* name = g_get_user_name();
  return name != nullptr ? name : "";
}

}  // namespace kru
