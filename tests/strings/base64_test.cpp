/*
 * Checks base64 encoding and padded decoding against fixed pairs in both directions, then checks
 * that malformed texts are refused; each decode writes into a fresh byte vector and reports
 * success as a bool.
 */
#include "shared/strings/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kru {
namespace {

// RFC 4648 vectors both ways, and bytes above 0x7F.
TEST(Base64, EncodesAndDecodesKnownValues) {
  const std::pair<std::string, std::string> rows[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00\x80", 4), "//4AgA=="},
  };
  for (const auto& [bytes, text] : rows) {
    EXPECT_EQ(EncodeBase64(bytes), text);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(DecodePaddedBase64(text, out)) << text;
    EXPECT_EQ(std::string(out.begin(), out.end()), bytes);
  }
}

TEST(Base64, RefusesMalformedText) {
  // Each text breaks one rule: a length that is not a multiple of four, missing or excess padding,
  // padding before the end, a byte outside the alphabet, or a blank.
  for (const char* text : {"Zg=", "Zg", "Z===", "Zg==Zg==", "Zm9v!A==", "Zm 9", "=Zm9"}) {
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(DecodePaddedBase64(text, out)) << text;
  }
}

}  // namespace
}  // namespace kru
