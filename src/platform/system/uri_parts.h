#pragma once
// The parts of an absolute URI (RFC 3986) as the system's URI reader finds them.

#include <optional>
#include <string>
#include <string_view>

namespace kru {

struct TUriParts {
  std::string Scheme;
  std::string Host;  // without the brackets of an IP literal; empty when there is none
  bool HasUserInfo = false;
  int Port = -1;  // -1 when the URI names none
};

// Empty when the text is not an absolute URI.
std::optional<TUriParts> ParseUri(std::string_view text);

}  // namespace kru
