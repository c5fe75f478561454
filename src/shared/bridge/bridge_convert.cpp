/*
 * Converts between bridge text and numbers without using the process locale. ScanInt is the one
 * integer scanner: BridgeStrToInt accepts its result only when the scan is complete and in range,
 * while BridgeValInt takes whatever value it reached. BridgeStrToBool tries the two words first,
 * then the strict integer rule, then the float rule. BridgeStrToFloat filters the characters
 * before std::from_chars sees them, and BridgeFloatToStr rewrites std::to_chars output into the
 * bridge's exponent form and decimal separator.
 */
#include "shared/bridge/bridge_convert.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "shared/strings/text_utils.h"

namespace kru {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A digit at or above the base ends the number, so in base 10 the letter 'A' stops the scan just
// like any other non-digit.
int DigitValue(char c, int base) {
  const int v = HexValue(c);
  return v < base ? v : -1;
}

struct TIntScan {
  std::int64_t Value = 0;  // saturates beyond 32 bits
  bool Overflow = false;
  bool AnyDigit = false;
  bool Complete = false;  // every character was used
};

// Only space and tab count as leading blanks, and trailing blanks are not skipped, so "12 " scans
// 12 but leaves Complete false.
TIntScan ScanInt(std::string_view s) {
  TIntScan r;
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // The decimal limit allows one more on the negative side: "-2147483648" fits, while "2147483648"
  // sets Overflow.
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  // Hexadecimal forms may give the full 32-bit pattern ($FFFFFFFF is -1).
  const std::int64_t hexLimit = 0xFFFFFFFFll;
  std::int64_t magnitude = 0;
  // Digits after an overflow are still consumed so that Complete reflects the whole text, but
  // magnitude stops growing, which also keeps the 64-bit product from overflowing.
  for (; i < s.size(); ++i) {
    const int d = DigitValue(s[i], base);
    if (d < 0) break;
    r.AnyDigit = true;
    if (!r.Overflow) {
      magnitude = magnitude * base + d;
      if (magnitude > (base == 16 ? hexLimit : limit)) r.Overflow = true;
    }
  }
  r.Complete = i == s.size();
  if (r.Overflow) {
    r.Value = negative ? std::numeric_limits<std::int32_t>::min()
                       : std::numeric_limits<std::int32_t>::max();
    return r;
  }
  // A hexadecimal magnitude above 0x7FFFFFFF is read as a 32-bit two's-complement pattern:
  // "$FFFFFFFF" becomes -1, and "-$FFFFFFFF" becomes 1 after negation.
  if (base == 16 && magnitude > 0x7FFFFFFFll) {
    magnitude = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
  }
  r.Value = negative ? -magnitude : magnitude;
  if (r.Value < std::numeric_limits<std::int32_t>::min()) {
    r.Value = std::numeric_limits<std::int32_t>::min();
    r.Overflow = true;
  }
  return r;
}

}  // namespace

std::optional<std::int32_t> BridgeStrToInt(std::string_view text) {
  const TIntScan r = ScanInt(text);
  // The text needs at least one digit, every character used and no overflow: "", "$", "12 " and
  // "1.5" all give no value.
  if (!r.AnyDigit || !r.Complete || r.Overflow) return std::nullopt;
  return static_cast<std::int32_t>(r.Value);
}

std::int32_t BridgeValInt(std::string_view text) {
  // Lenient reading: "800.5" stops at the '.', giving 800, and an overflow gives the clamped int32
  // bound.
  return static_cast<std::int32_t>(ScanInt(text).Value);
}

std::optional<bool> BridgeStrToBool(std::string_view text) {
  if (EqualsNoCase(text, "true")) return true;
  if (EqualsNoCase(text, "false")) return false;
  // "2" is true through the integer rule, while "0.0" fails that rule and reaches the float rule,
  // giving false.
  if (const auto i = BridgeStrToInt(text)) return *i != 0;
  if (const auto f = BridgeStrToFloat(text)) return *f != 0.0;
  return std::nullopt;
}

std::optional<double> BridgeStrToFloat(std::string_view text) {
  // Both ends are trimmed of blanks, and one leading '+' is dropped because from_chars refuses a
  // leading plus.
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  text = text.substr(b, e - b);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // from_chars accepts "inf"/"nan" and hexadecimal never in this format; only
  // plain decimal notation reaches it.
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      return std::nullopt;
    }
  }
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The whole text must parse: "1.5.2" fails on the end check, "1e400" fails with out of range,
  // and "-" fails with invalid_argument.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string BridgeFloatToStr(double value, std::string_view decimalSeparator) {
  // NaN and the infinities are written as words, never as digits.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buf[64];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  // If to_chars fails the raw text is empty, and so is the result.
  std::string raw(buf, ec == std::errc() ? end : buf);
  std::string out;
  out.reserve(raw.size() + 4);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '.') {
      out += decimalSeparator;
    } else if (c == 'e') {
      // "1e+20" -> "1E20", "1e-05" -> "1E-5"
      out += 'E';
      std::size_t j = i + 1;
      if (j < raw.size() && raw[j] == '-') out += raw[j];
      if (j < raw.size() && (raw[j] == '+' || raw[j] == '-')) ++j;
      while (j + 1 < raw.size() && raw[j] == '0') ++j;
      out.append(raw, j, std::string::npos);
      // The exponent is always the last part of to_chars output, so nothing after it needs to be
      // copied.
      break;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace kru
