/*
 * Starts a private dbus-daemon on a socket path the test picks, waits for it by polling for the
 * socket file, and prints texts as GVariant literals. The address must exist before the daemon's
 * argument list uses it, and the member order (socket_, address_, daemon_) guarantees that.
 */
#include "support/dbus.h"

#include <glib.h>

namespace kru::test {

TPrivateBus::TPrivateBus(const std::filesystem::path& socket)
    : socket_(socket),
      address_("unix:path=" + socket.string()),
      daemon_({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_},
              {}) {}

bool TPrivateBus::WaitReady(double seconds) {
  return WaitUntil([&] { return std::filesystem::exists(socket_); }, seconds);
}

std::string VariantString(const std::string& text) {
  // g_variant_ref_sink takes over the floating reference of the new string, so the single unref
  // below frees it.
  GVariant* value = g_variant_ref_sink(g_variant_new_string(text.c_str()));
  gchar* printed = g_variant_print(value, FALSE);
  std::string result = printed;
  g_free(printed);
  g_variant_unref(value);
  return result;
}

}  // namespace kru::test
