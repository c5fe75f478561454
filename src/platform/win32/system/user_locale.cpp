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

}  // namespace kru
