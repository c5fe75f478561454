#include "shared/strings/simple_pattern.h"

#include <string>

#include "shared/strings/text_utils.h"

namespace kru {

// Greedy matching with one back-off point: on a mismatch the last "*" takes one more
// character. Linear in practice, quadratic at worst, never exponential.
bool MatchesSimplePattern(std::string_view pattern, std::string_view text) {
  const std::u32string p = DecodeUtf8(pattern);
  const std::u32string t = DecodeUtf8(text);
  std::size_t pi = 0;
  std::size_t ti = 0;
  std::size_t star = std::u32string::npos;
  std::size_t resume = 0;
  while (ti < t.size()) {
    if (pi < p.size() && (p[pi] == U'?' || (p[pi] != U'*' && p[pi] == t[ti]))) {
      ++pi;
      ++ti;
    } else if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      resume = ti;
    } else if (star != std::u32string::npos) {
      pi = star + 1;
      ti = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

}  // namespace kru
