#include "shared/browser/outside_links.h"

#include <optional>

#include "platform/system/uri_parts.h"

namespace kru {
namespace {

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

std::string WebOrigin(std::string_view url) {
  const std::optional<TUriParts> uri = ParseUri(url);
  if (!uri || uri->Host.empty()) return {};
  const std::string scheme = AsciiLower(uri->Scheme);
  if (scheme != "http" && scheme != "https") return {};
  std::string origin = scheme + "://" + AsciiLower(uri->Host);
  if (uri->Port > 0 && uri->Port != (scheme == "https" ? 443 : 80))
    origin += ":" + std::to_string(uri->Port);
  return origin;
}

bool LeavesForOutsidePage(std::string_view from, std::string_view to) {
  const std::string target = WebOrigin(to);
  return !target.empty() && target != WebOrigin(from);
}

}  // namespace kru
