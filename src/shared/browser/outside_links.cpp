#include "shared/browser/outside_links.h"

#include <glib.h>

namespace kru {

std::string WebOrigin(std::string_view url) {
  const std::string text(url);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return {};
  std::string origin;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (scheme != nullptr && host != nullptr && *host != 0 &&
      (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0)) {
    gchar* lowerScheme = g_ascii_strdown(scheme, -1);
    gchar* lowerHost = g_ascii_strdown(host, -1);
    origin = std::string(lowerScheme) + "://" + lowerHost;
    const int port = g_uri_get_port(uri);
    if (port > 0 && port != (origin.rfind("https:", 0) == 0 ? 443 : 80))
      origin += ":" + std::to_string(port);
    g_free(lowerScheme);
    g_free(lowerHost);
  }
  g_uri_unref(uri);
  return origin;
}

bool LeavesForOutsidePage(std::string_view from, std::string_view to) {
  const std::string target = WebOrigin(to);
  return !target.empty() && target != WebOrigin(from);
}

}  // namespace kru
