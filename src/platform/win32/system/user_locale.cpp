#include "platform/system/user_locale.h"

#include <windows.h>

#include "platform/win32/system/wide_text.h"

namespace kru {

// Windows keeps the regional settings in the user's profile, not in the environment.
std::string UserDecimalSeparator() {
  wchar_t separator[8];
  const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator,
                                       sizeof separator / sizeof separator[0]);
  // The length counts the terminating null.
  if (length <= 1) return ".";
  return win32::Narrow(std::wstring_view(separator, static_cast<std::size_t>(length - 1)));
}

// The language of the user's interface (Settings, Time & language), not the environment.
std::string UserLanguageCode() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (::LCIDToLocaleName(MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT), name,
                         LOCALE_NAME_MAX_LENGTH, 0) <= 1)
    return "en";
  std::string code;
  for (const wchar_t* p = name; *p != L'\0' && *p != L'-' && *p != L'_'; ++p)
    code.push_back(static_cast<char>(*p >= L'A' && *p <= L'Z' ? *p - L'A' + L'a' : *p));
  return code.empty() ? "en" : code;
}

}  // namespace kru
