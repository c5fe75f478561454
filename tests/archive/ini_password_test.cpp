/*
 * Checks HashIniPasswords, which replaces each non-empty Password value in a section named App
 * (any letter case) with the hash of that value and reports whether anything changed. FakeHash
 * wraps the value in H(...), which makes the replaced span visible in the expected strings. The
 * last test uses the real hash and verifies the stored result.
 */
#include "tools/ini_password.h"

#include <gtest/gtest.h>

#include "shared/security/app_password.h"

namespace kru {
namespace {

using namespace std::string_literals;

std::string FakeHash(std::string_view plain) {
  return "H(" + std::string(plain) + ")";
}

// Forwards to HashIniPasswords with the fake hash; `changed` is set by that call.
std::string Rewrite(const std::string& in, bool& changed) {
  return HashIniPasswords(in, FakeHash, changed);
}

TEST(HashIniPasswords, ReplacesOnlyPasswordValuesOfSectionApp) {
  const std::string hashed = HashAppPassword("x", 1000, "0123456789abcdef");
  struct TCase {
    const char* Name;
    std::string In;
    std::string Out;
  } cases[] = {
      {"spacing and CR LF kept", "[App]\r\nID=a\r\nPassword = s3cret \r\nName=b\r\n",
       "[App]\r\nID=a\r\nPassword = H(s3cret) \r\nName=b\r\n"},
      {"names without case; other sections untouched", "[Other]\nPassword=a\n[ app ]\npassword=b\n",
       "[Other]\nPassword=a\n[ app ]\npassword=H(b)\n"},
      {"lone CR, no final line end", "[App]\rPassword=p q\rID=x", "[App]\rPassword=H(p q)\rID=x"},
      {"empty value and comments stay", "[App]\n;Password=c\nPassword=\n",
       "[App]\n;Password=c\nPassword=\n"},
      {"before any section", "Password=a\n[App]\n", "Password=a\n[App]\n"},
      {"already hashed", "[App]\nPassword=" + hashed + "\n", "[App]\nPassword=" + hashed + "\n"},
      {"UTF-8 mark kept", "\xEF\xBB\xBF[App]\nPassword=\xC3\xA9t\xC3\xA9\n",
       "\xEF\xBB\xBF[App]\nPassword=H(\xC3\xA9t\xC3\xA9)\n"},
      {"Windows-1252 text: the value as the runtime decodes it", "[App]\nPassword=caf\xE9\n",
       "[App]\nPassword=H(caf\xC3\xA9)\n"},
      {"bytes after a NUL stay", "[App]\nPassword=a\n\0Password=b\n"s,
       "[App]\nPassword=H(a)\n\0Password=b\n"s},
      {"two App sections", "[App]\nPassword=a\n[X]\n[APP]\nPassword=b\n",
       "[App]\nPassword=H(a)\n[X]\n[APP]\nPassword=H(b)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    bool changed = false;
    EXPECT_EQ(Rewrite(c.In, changed), c.Out);
    // `changed` must be true exactly when the text differs, so an untouched file reports false.
    EXPECT_EQ(changed, c.In != c.Out);
  }
}

TEST(HashIniPasswords, Utf16BecomesUtf8WithMark) {
  // The emoji needs a surrogate pair, so its two UTF-16 units must come out as a single 4-byte
  // UTF-8 sequence.
  const std::u16string text = u"[App]\r\nName=\u00C9t\u00E9 \U0001F600\r\nPassword=p\u00E4ss\r\n";
  for (bool bigEndian : {false, true}) {
    // The byte order mark matches the order in which each unit's two bytes are written below.
    std::string in = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
      const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      in += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    bool changed = false;
    EXPECT_EQ(Rewrite(in, changed),
              "\xEF\xBB\xBF[App]\r\nName=\xC3\x89t\xC3\xA9 \xF0\x9F\x98\x80\r\n"
              "Password=H(p\xC3\xA4ss)\r\n");
    EXPECT_TRUE(changed);
  }
}

TEST(HashIniPasswords, RealHashIsAccepted) {
  bool changed = false;
  const std::string out = HashIniPasswords(
      "[App]\nPassword=open sesame\n", [](std::string_view p) { return HashAppPassword(p); },
      changed);
  // "[App]\nPassword=" is 15 characters and the output ends in \n, so substr(15, size - 16) leaves
  // the stored hash alone.
  const std::string stored = out.substr(15, out.size() - 16);
  EXPECT_TRUE(IsHashedAppPassword(stored)) << stored;
  EXPECT_TRUE(AppPasswordMatches(stored, "open sesame"));
  EXPECT_FALSE(AppPasswordMatches(stored, "open Sesame"));
}

}  // namespace
}  // namespace kru
