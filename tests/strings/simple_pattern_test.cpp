/*
 * Checks shell-style wildcard matching from a table of pattern, text and expected result, where
 * the whole text must match and letters match case-sensitively.
 */
#include "shared/strings/simple_pattern.h"

#include <gtest/gtest.h>

namespace kru {
namespace {

TEST(SimplePattern, MatchesAsTheShellDoes) {
  struct Row {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // The "?" rows show that it consumes the two-byte é as one character, and the last row is a
  // many-star pattern that must fail on a long run of 'a'.
  const Row rows[] = {
      {"*.txt", "notes.txt", true},
      {"*.txt", "notes.txt.bak", false},
      {"*.TXT", "notes.txt", false},
      {"?", "é", true},
      {"??", "é", false},
      {"a*b*c", "aXXbYYbc", true},
      {"a*b*c", "aXXbYYb", false},
      {"*", "", true},
      {"", "", true},
      {"", "x", false},
      {"report-?.csv", "report-7.csv", true},
      {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(MatchesSimplePattern(row.pattern, row.text), row.matches)
        << row.pattern << " / " << row.text;
}

}  // namespace
}  // namespace kru
