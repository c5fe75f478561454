#include "platform/system/unicode_text.h"

#include <windows.h>

#include "platform/win32/system/wide_text.h"

namespace kru {
namespace {

// The case of one character: the invariant locale's linguistic rules, so that no user's
// language (such as Turkish with its dotless i) changes the answer.
constexpr DWORD kCaseFlags = LCMAP_LINGUISTIC_CASING;

std::wstring Utf16Of(char32_t c) {
  if (c < 0x10000) return std::wstring(1, static_cast<wchar_t>(c));
  c -= 0x10000;
  return {static_cast<wchar_t>(0xD800 + (c >> 10)), static_cast<wchar_t>(0xDC00 + (c & 0x3FF))};
}

std::wstring Mapped(std::wstring_view text, DWORD flags) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, text.data(), size, nullptr, 0,
                                     nullptr, nullptr, 0);
  if (length <= 0) return std::wstring(text);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, text.data(), size, out.data(), length, nullptr,
                  nullptr, 0);
  return out;
}

// The character `c` mapped as one character; `c` itself when the mapping gives more or
// fewer than one.
char32_t MappedChar(char32_t c, DWORD flags) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return c;
  const std::wstring out = Mapped(Utf16Of(c), flags);
  if (out.size() == 1 && (out[0] < 0xD800 || out[0] > 0xDFFF)) return out[0];
  if (out.size() == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 &&
      out[1] <= 0xDFFF)
    return 0x10000 + ((char32_t{out[0]} - 0xD800) << 10) + (char32_t{out[1]} - 0xDC00);
  return c;
}

}  // namespace

char32_t UnicodeToLower(char32_t c) {
  return MappedChar(c, LCMAP_LOWERCASE | kCaseFlags);
}

char32_t UnicodeToUpper(char32_t c) {
  return MappedChar(c, LCMAP_UPPERCASE | kCaseFlags);
}

// The system classifies UTF-16 units: characters beyond U+FFFF (historic scripts, the rarer
// ideographs) are not counted as letters here.
bool UnicodeIsAlnum(char32_t c) {
  if (c >= 0x10000 || (c >= 0xD800 && c <= 0xDFFF)) return false;
  const auto unit = static_cast<wchar_t>(c);
  WORD type = 0;
  if (!::GetStringTypeW(CT_CTYPE1, &unit, 1, &type)) return false;
  return (type & (C1_ALPHA | C1_DIGIT)) != 0;
}

// Lower case stands in for case folding: the system has no folding of its own, and the two
// differ only for a few characters (ß stays ß, where folding gives "ss").
std::string Utf8CaseFold(std::string_view text) {
  return win32::Narrow(Mapped(win32::Widen(text), LCMAP_LOWERCASE | kCaseFlags));
}

// The system's sort key in the user's language: bytes that compare as the texts do.
std::string Utf8CollationKey(std::string_view text) {
  const std::wstring wide = win32::Widen(text);
  const int size = static_cast<int>(wide.size());
  const int length = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY, wide.c_str(), size,
                                     nullptr, 0, nullptr, nullptr, 0);
  if (length <= 0) return std::string(text);
  std::string key(static_cast<std::size_t>(length), '\0');
  ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY, wide.c_str(), size,
                  reinterpret_cast<LPWSTR>(key.data()), length, nullptr, nullptr, 0);
  // The key ends with a null byte, which the std::string needs not.
  while (!key.empty() && key.back() == '\0') key.pop_back();
  return key;
}

}  // namespace kru
