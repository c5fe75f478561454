/*
 * Tests CalculateWidth as a decipher that moves each letter back by its key letter (A = 0),
 * keeping case. Tests ArchivePassword as that decipher applied to the build's text and key.
 */
#include "shared/archive/calculations.h"

#include <gtest/gtest.h>

#include "kru_build_config.h"

namespace kru {
namespace {

struct TCase {
  const char* Text;
  const char* Key;
  const char* Expected;
};

TEST(CalculateWidth, DeciphersWithTheKeyLettersAsShifts) {
  const TCase cases[] = {
      {"Abc-Za", "B", "Zab-Yz"},  // one-letter key: back by one, wrapping, case kept
      {"HELLO", "A", "HELLO"},    // shift 0
      {"A", "Z", "B"},            // shift 25 wraps forward
      {"a1bb", "AB", "a1ba"},     // the digit still advances the key position
      {"Riw, uyvjn!", "KEY", "Hey, world!"},
      {"", "AZ", ""},
  };
  for (const TCase& c : cases) {
    // In "Riw, uyvjn!" with key KEY, R goes back by K (10) to H and i back by E (4) to e.
    EXPECT_EQ(CalculateWidth(c.Text, c.Key), c.Expected) << c.Text << " / " << c.Key;
  }
}

TEST(CalculateWidth, RejectsKeysWithAnythingButCapitals) {
  // Any key holding anything but A to Z, the empty key included, must throw this message for empty
  // and non-empty text alike.
  for (const char* key : {"a", "A1", "AB C", "\xC3\x84", "", "KEY-"}) {
    for (const char* text : {"", "Some text"}) {
      try {
        CalculateWidth(text, key);
        ADD_FAILURE() << "no error for key \"" << key << "\"";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid character in CalculateWidth key.");
      }
    }
  }
}

TEST(CalculateWidth, ArchivePasswordComesFromTheBuildSettings) {
  const std::string password = ArchivePassword();
  // Ties the password to the build configuration rather than to a fixed value.
  EXPECT_EQ(password, CalculateWidth(KRU_PASSWORD_TEXT, KRU_PASSWORD_KEY));
  EXPECT_EQ(password.size(), 26u);
  EXPECT_NE(password, KRU_PASSWORD_TEXT);
}

}  // namespace
}  // namespace kru
