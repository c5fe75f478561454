#pragma once
// Shell-style name patterns: "*" matches any run of characters, "?" one character
// (a code point of UTF-8 text), everything else itself, letter case included.

#include <string_view>

namespace kru {

bool MatchesSimplePattern(std::string_view pattern, std::string_view text);

}  // namespace kru
