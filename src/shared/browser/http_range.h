#pragma once
// The one byte range a request's "Range" header asks for, measured against
// the size of what would be served.

#include <cstdint>
#include <string>
#include <string_view>

namespace kru {

struct THttpRange {
  enum class TKind {
    Whole,          // no header, another unit, several ranges or bad syntax: send it all
    Part,           // 206 with First..First+Length-1
    Unsatisfiable,  // 416
  };
  TKind Kind = TKind::Whole;
  std::uint64_t First = 0;
  std::uint64_t Length = 0;
};

THttpRange ResolveHttpRange(std::string_view header, std::uint64_t size);

// "bytes 0-99/1234" for a part, "bytes */1234" for an unsatisfiable range.
std::string ContentRangeValue(const THttpRange& range, std::uint64_t size);

}  // namespace kru
