#pragma once
// Unicode character data of the system: case mapping, classes, folding and collation.

#include <string>
#include <string_view>

namespace kru {

char32_t UnicodeToLower(char32_t c);
char32_t UnicodeToUpper(char32_t c);
// A letter or a digit of any script.
bool UnicodeIsAlnum(char32_t c);
// The case-folded form of valid UTF-8 text, for comparing names without regard to case.
std::string Utf8CaseFold(std::string_view text);
// A key whose byte order is the order of the texts in the user's language.
std::string Utf8CollationKey(std::string_view text);

}  // namespace kru
