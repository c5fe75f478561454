// The one byte range a "Range" header asks for, against the served size.

#include "shared/browser/http_range.h"

#include <gtest/gtest.h>

namespace kru {
namespace {

using K = THttpRange::TKind;

TEST(HttpRange, ResolvesEveryFormAgainstTheSize) {
  struct TCase {
    const char* Header;
    std::uint64_t Size;
    K Kind;
    std::uint64_t First, Length;
  } cases[] = {
      {"", 100, K::Whole, 0, 0},
      {"bytes=0-0", 100, K::Part, 0, 1},            // start
      {"bytes=10-19", 100, K::Part, 10, 10},        // middle
      {"bytes=90-", 100, K::Part, 90, 10},          // open-ended
      {"bytes=-30", 100, K::Part, 70, 30},          // suffix
      {"bytes=-300", 100, K::Part, 0, 100},         // suffix longer than the file
      {"bytes=50-1000", 100, K::Part, 50, 50},      // end beyond the file: cut
      {"Bytes = 5 - 6 ", 100, K::Part, 5, 2},       // unit without case, spaces
      {"bytes=99-99", 100, K::Part, 99, 1},         // the last byte
      {"bytes=100-", 100, K::Unsatisfiable, 0, 0},  // beyond the end
      {"bytes=200-300", 100, K::Unsatisfiable, 0, 0},
      {"bytes=-0", 100, K::Unsatisfiable, 0, 0},
      {"bytes=0-", 0, K::Unsatisfiable, 0, 0},  // nothing to give
      {"bytes=-5", 0, K::Unsatisfiable, 0, 0},
      {"bytes=20-10", 100, K::Whole, 0, 0},    // invalid: ignored
      {"bytes=0-1,5-6", 100, K::Whole, 0, 0},  // several: the whole is a valid answer
      {"items=0-1", 100, K::Whole, 0, 0},
      {"bytes=a-b", 100, K::Whole, 0, 0},
      {"bytes=+1-2", 100, K::Whole, 0, 0},
      {"bytes=-", 100, K::Whole, 0, 0},
      {"bytes=99999999999999999999-", 100, K::Whole, 0, 0},  // overflows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Header);
    const THttpRange r = ResolveHttpRange(c.Header, c.Size);
    EXPECT_EQ(r.Kind, c.Kind);
    if (c.Kind == K::Part) {
      EXPECT_EQ(r.First, c.First);
      EXPECT_EQ(r.Length, c.Length);
    }
  }
}

TEST(HttpRange, ContentRangeNamesThePartOrOnlyTheSize) {
  EXPECT_EQ(ContentRangeValue(ResolveHttpRange("bytes=10-19", 100), 100), "bytes 10-19/100");
  EXPECT_EQ(ContentRangeValue(ResolveHttpRange("bytes=-1", 100), 100), "bytes 99-99/100");
  EXPECT_EQ(ContentRangeValue(ResolveHttpRange("bytes=100-", 100), 100), "bytes */100");
}

}  // namespace
}  // namespace kru
