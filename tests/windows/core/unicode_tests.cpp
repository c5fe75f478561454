// Case, classes, folding and collation from the system's Unicode data.
#include "platform/system/unicode_text.h"
#include "tests/windows/core/check.h"

namespace kru::test {

KRU_TEST(CaseMapsEveryScriptAndLeavesTheRest) {
  struct TCase {
    char32_t Upper;
    char32_t Lower;
  };
  // Latin, Latin-1, Greek, Cyrillic, Armenian and Deseret pairs; the Deseret ones lie beyond
  // U+FFFF, so the mapping must work on whole code points.
  const TCase cases[] = {{U'A', U'a'}, {U'Ä', U'ä'}, {U'Σ', U'σ'},
                         {U'Ж', U'ж'}, {U'Ա', U'ա'}, {U'𐐀', U'𐐨'}};
  for (const TCase& c : cases) {
    CHECK_EQ(UnicodeToLower(c.Upper), c.Lower);
    CHECK_EQ(UnicodeToUpper(c.Lower), c.Upper);
  }
  // No language of the user changes the case of I.
  CHECK_EQ(UnicodeToLower(U'I'), U'i');
  // Digits, punctuation, CJK and emoji have no case; 0xD800 is a lone surrogate and 0x110000 lies
  // beyond Unicode, and all of them must come back unchanged.
  for (const char32_t same : {U'1', U'-', U'日', U'😀', char32_t{0xD800}, char32_t{0x110000}}) {
    CHECK_EQ(UnicodeToLower(same), same);
    CHECK_EQ(UnicodeToUpper(same), same);
  }
}

KRU_TEST(LettersAndDigitsOfAnyScriptAreAlnum) {
  struct TCase {
    char32_t Char;
    bool Alnum;
  };
  // ß counts as a letter; €, the emoji and the punctuation do not count.
  const TCase cases[] = {{U'a', true},  {U'Z', true},  {U'7', true},  {U'ж', true},
                         {U'日', true}, {U'ß', true},  {U'-', false}, {U' ', false},
                         {U'€', false}, {U'.', false}, {U'😀', false}};
  for (const TCase& c : cases) {
    if (UnicodeIsAlnum(c.Char) != c.Alnum)
      Fail(__FILE__, __LINE__, "wrong class of " + Shown(c.Char));
  }
}

KRU_TEST(CaseFoldingAndCollationKeys) {
  CHECK_EQ(Utf8CaseFold("Grüße AUS Köln ΣΑΣ Ж"), "grüße aus köln σασ ж");
  CHECK_EQ(Utf8CaseFold(""), "");
  // Keys compare as the texts sort: by letters first, then accents and case.
  const char* ordered[] = {"a", "ab", "b", "é", "f", "z"};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    if (!(Utf8CollationKey(ordered[i]) < Utf8CollationKey(ordered[i + 1])))
      Fail(__FILE__, __LINE__,
           std::string("key of ") + ordered[i] + " not before " + ordered[i + 1]);
  }
  // Case still makes the keys differ, yet a capital "A" stays before "b".
  CHECK(Utf8CollationKey("a") != Utf8CollationKey("A"));
  CHECK(Utf8CollationKey("A") < Utf8CollationKey("b"));
}

}  // namespace kru::test
