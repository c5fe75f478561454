/*
 * Checks the low-level text helpers: UTF-8 decoding and encoding with replacement of bad input,
 * UTF-16 decoding in either byte order, ASCII-only case folding and trimming, and percent
 * decoding.
 */
#include "shared/strings/text_utils.h"

#include <gtest/gtest.h>

namespace kru {
namespace {

TEST(TextUtils, Utf8DecodingReadsEachBadByteAsOneReplacement) {
  struct Case {
    std::string_view bytes;
    std::u32string codePoints;
    bool valid;
  };
  // In the invalid rows every byte of a rejected sequence yields one U+FFFD, but a byte that
  // cannot continue the sequence, like '(' after \xE2, is read again as the start of the next
  // character.
  const Case cases[] = {
      {"a\xC3\xA9", U"a\u00E9", true},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u20AC\U0001F600", true},
      {"\xEF\xBF\xBD", U"\uFFFD", true},                         // a real U+FFFD is valid
      {"\xC0\xAF", U"\uFFFD\uFFFD", false},                      // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},            // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},  // above U+10FFFF
      {"\xE2\x82", U"\uFFFD\uFFFD", false},                      // truncated
      {"\xE2(x", U"\uFFFD(x", false},                            // bad continuation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(DecodeUtf8(c.bytes), c.codePoints);
    bool valid = true;
    char32_t cp = 0;
    // NextUtf8 advances pos itself and returns false for a bad sequence; the call stands left of
    // && so it runs on every step, and valid stays true only if every step succeeded.
    for (std::size_t pos = 0; pos < c.bytes.size();) valid = NextUtf8(c.bytes, pos, cp) && valid;
    EXPECT_EQ(valid, c.valid);
    // Only valid input round-trips, since re-encoding the replacements would not give back the bad
    // bytes.
    if (c.valid) {
      EXPECT_EQ(EncodeUtf8(c.codePoints), c.bytes);
    }
  }
}

TEST(TextUtils, Utf16DecodingPairsSurrogatesAndReplacesLoneOnes) {
  using namespace std::string_view_literals;
  // The flag picks big-endian: the same A and U+1F600 pair D83D DE00 are written low byte first
  // here and high byte first on the next line.
  EXPECT_EQ(DecodeUtf16("A\0\x3D\xD8\x00\xDE"sv, false), U"A\U0001F600");
  EXPECT_EQ(DecodeUtf16("\0A\xD8\x3D\xDE\x00"sv, true), U"A\U0001F600");
  EXPECT_EQ(DecodeUtf16("\x3D\xD8"
                        "A\0"sv,
                        false),
            U"\uFFFDA");
  // A low surrogate before a high one is not a pair, so each unit becomes a replacement.
  EXPECT_EQ(DecodeUtf16("\x00\xDE\x3D\xD8"sv, false), U"\uFFFD\uFFFD");
  EXPECT_EQ(DecodeUtf16("A\0B"sv, false), U"A");  // the odd byte is dropped
}

TEST(TextUtils, AsciiCaseTrimAndPercentEscapes) {
  EXPECT_TRUE(EqualsNoCase("Password", "pASSWORD"));
  EXPECT_FALSE(EqualsNoCase("App", "Apps"));
  EXPECT_FALSE(EqualsNoCase("\xC3\x89", "\xC3\xA9"));  // only ASCII letters fold
  EXPECT_TRUE(StartsWithNoCase("FILE:///x", "file:///"));
  EXPECT_FALSE(StartsWithNoCase("file:", "file:///"));
  EXPECT_EQ(AsciiLowerCase(".PnG\xC3\x89"), ".png\xC3\x89");
  // Every byte at or below space is stripped from both ends, so \x01 and \x1F go as well, while
  // blanks inside the text stay.
  EXPECT_EQ(TrimBlanks("\t\r\n x y\x01 "), "x y");
  EXPECT_EQ(TrimBlanks(" \x1F "), "");
  // Invalid or cut-off escapes stay as typed, both hex cases decode, and %00 yields a real NUL
  // byte, hence the three-byte expected string.
  EXPECT_EQ(PercentDecode("a%20b%2Fc%zz%4"), "a b/c%zz%4");
  EXPECT_EQ(PercentDecode("%C3%a9%00"), std::string("\xC3\xA9\0", 3));
  EXPECT_EQ(HexValue('F'), 15);
  EXPECT_EQ(HexValue('g'), -1);
}

}  // namespace
}  // namespace kru
