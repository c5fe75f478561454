#pragma once
// The user's regional settings, whatever the process locale is.

#include <string>

namespace kru {

// The decimal separator of the user's regional settings (from the environment,
// LC_ALL / LC_NUMERIC / LANG); "." when they cannot be read.
std::string UserDecimalSeparator();

// The code of the user's language, in lower case ("fr", "zh"); "en" when none is set.
std::string UserLanguageCode();

}  // namespace kru
