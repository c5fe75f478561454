#include "platform/system/user_locale.h"

#include <langinfo.h>
#include <locale.h>

namespace kru {

std::string UserDecimalSeparator() {
  std::string separator = ".";
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user != static_cast<locale_t>(0)) {
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    if (radix != nullptr && *radix != '\0') separator = radix;
    freelocale(user);
  }
  return separator;
}

}  // namespace kru
