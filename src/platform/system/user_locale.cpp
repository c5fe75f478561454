/*
 * Reads the user's locale from the environment rather than from the process's current locale.
 */
#include "platform/system/user_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace kru {

std::string UserDecimalSeparator() {
  std::string separator = ".";
  // The empty name builds a numeric-only locale from the environment, leaving the process locale
  // untouched; if that fails, "." stays.
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user != static_cast<locale_t>(0)) {
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    if (radix != nullptr && *radix != '\0') separator = radix;
    freelocale(user);
  }
  return separator;
}

// From the environment, as gettext reads it: language[_territory][.codeset][@modifier].
std::string UserLanguageCode() {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  if (locale == nullptr) return "en";
  std::string code;
  // Copies up to the first '_', '.' or '@' and lowers ASCII letters: "pt_BR.UTF-8" gives "pt", and
  // "C.UTF-8" gives "c", which then becomes "en".
  for (const char* p = locale; *p != '\0' && *p != '_' && *p != '.' && *p != '@'; ++p) {
    code.push_back(*p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p);
  }
  if (code.empty() || code == "c" || code == "posix") return "en";
  return code;
}

}  // namespace kru
