#pragma once
// Text-to-number and number-to-text rules of the bridge. All of them are
// independent of the process locale, which the toolkit changes at start-up.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/user_locale.h"

namespace kru {

// Strict integer conversion: optional leading blanks, an optional sign, then
// decimal digits or a hexadecimal form ("$1F", "0x1F", "x1F"), and nothing
// after them. No value when the text does not convert or leaves 32 bits.
std::optional<std::int32_t> BridgeStrToInt(std::string_view text);

// Lenient integer conversion: the value of the longest valid beginning of the
// text (after blanks and sign), 0 when there is none; "800.5" gives 800.
// A value beyond 32 bits is clamped.
std::int32_t BridgeValInt(std::string_view text);

// The text-to-Boolean rule: "true"/"false" in any letter case, or a number
// (any number but 0 is true). No value for anything else.
std::optional<bool> BridgeStrToBool(std::string_view text);

// A decimal number written with "." (optional sign, digits, fraction,
// exponent); surrounding blanks are allowed. No value otherwise, and none for
// infinities and NaN.
std::optional<double> BridgeStrToFloat(std::string_view text);

// General format with up to 15 significant digits and no trailing zeros
// (1, 1.25, 0.8, 1E20), with the given decimal separator.
std::string BridgeFloatToStr(double value, std::string_view decimalSeparator);

}  // namespace kru
