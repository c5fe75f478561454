/*
 * Parses text with GLib's GUri in strict mode and copies out the scheme, the host, whether a user
 * part is present, and the port.
 */
#include "platform/system/uri_parts.h"

#include <glib.h>

namespace kru {

std::optional<TUriParts> ParseUri(std::string_view text) {
  const std::string copy(text);
  // The copy gives GLib a null-terminated string, which a string_view need not be.
  GUri* uri = g_uri_parse(copy.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return std::nullopt;
  TUriParts parts;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  parts.Scheme = scheme != nullptr ? scheme : "";
  parts.Host = host != nullptr ? host : "";
  parts.HasUserInfo = g_uri_get_user(uri) != nullptr;
  parts.Port = g_uri_get_port(uri);
  g_uri_unref(uri);
  return parts;
}

}  // namespace kru
