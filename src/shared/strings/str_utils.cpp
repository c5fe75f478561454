/*
 * Provides string helpers for TStrUtils: JSON and JavaScript escaping, splitting and joining,
 * random strings, URL query parsing, resolution parsing, variant-to-text conversion and path
 * helpers. Text that must be handled per character is decoded from UTF-8 to code points with
 * DecodeUtf8 or NextCodePoint, then encoded again with AppendUtf8. Number, currency and date
 * output follows the user's locale, which is built fresh on each call and falls back to the
 * classic locale. The only state shared across calls is one random generator, and it is reached
 * only while holding its mutex.
 */
#include "shared/strings/str_utils.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <locale>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/system/unicode_text.h"
#include "shared/strings/text_utils.h"
#include "shared/strings/utf8_path.h"

namespace kru {
namespace {

// Replaces matches left to right without overlap. Scanning resumes after each inserted
// replacement, so inserted text is never scanned again. ReplaceAll("aaa", "aa", "b") gives "ba".
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t hit = text.find(from); hit != std::string_view::npos;
       hit = text.find(from, start)) {
    out.append(text.substr(start, hit - start));
    out.append(to);
    start = hit + from.size();
  }
  out.append(text.substr(start));
  return out;
}

// The generator is seeded once from random_device. The mutex is locked into the caller's lock
// before the reference is returned, so the caller must keep that lock alive for as long as it uses
// the generator.
std::mt19937& RandomGenerator(std::unique_lock<std::mutex>& lock) {
  static std::mutex mutex;
  static std::mt19937 generator{std::random_device{}()};
  lock = std::unique_lock<std::mutex>(mutex);
  return generator;
}

// Percent-decodes text; an escape that is not two hex digits stays as it is.
// Byte sequences that are no valid UTF-8 come out as U+FFFD.
std::string PercentDecodeUtf8(std::string_view text) {
  // Percent-decodes to raw bytes first, then re-encodes code point by code point, which is where
  // invalid sequences are replaced.
  const std::string bytes = PercentDecode(text);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) AppendUtf8(out, NextCodePoint(bytes, pos));
  return out;
}

// Letters and digits make words; everything else, the underscore too, delimits them.
bool IsWordChar(char32_t cp) {
  return UnicodeIsAlnum(cp);
}

// std::locale("") throws runtime_error when the environment names a locale the system cannot
// build. In that case the classic "C" locale is used.
std::locale UserLocale() {
  try {
    return std::locale("");
  } catch (const std::runtime_error&) {
    return std::locale::classic();
  }
}

// The character the locale uses as its decimal separator, for example ',' in many European
// locales.
char DecimalPoint(const std::locale& loc) {
  return std::use_facet<std::numpunct<char>>(loc).decimal_point();
}

// The general float format of the regional settings: up to `precision`
// significant digits, exponent written as E-7 / E20.
std::string FormatFloat(double value, int precision) {
  // NaN and infinities are spelled out because to_chars would write them in lower case. General
  // format picks fixed or exponent form: 1234.5 at precision 7 stays "1234.5", and 1e-07 becomes
  // "1" plus "E-7".
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buffer[64];
  const auto res =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
  std::string text(buffer, res.ptr);
  std::string mantissa = text;
  std::string exponent;
  if (const std::size_t e = text.find('e'); e != std::string::npos) {
    mantissa = text.substr(0, e);
    std::string_view exp = std::string_view(text).substr(e + 1);
    const bool negative = !exp.empty() && exp.front() == '-';
    if (!exp.empty() && (exp.front() == '-' || exp.front() == '+')) exp.remove_prefix(1);
    while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
    exponent = std::string("E") + (negative ? "-" : "") + std::string(exp);
  }
  if (const std::size_t dot = mantissa.find('.'); dot != std::string::npos) {
    // Only the decimal point is localised. No digit grouping is added.
    mantissa[dot] = DecimalPoint(UserLocale());
  }
  return mantissa + exponent;
}

// The value is fixed-point with four decimals. Negating through unsigned arithmetic also handles
// the most negative int64. For example, -12345000 gives whole part 1234 and fraction 5000, which
// trims to "5", so the result is "-1234.5". A value of 10000 gives "1".
std::string FormatCurrency(std::int64_t scaled) {
  const bool negative = scaled < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string text = std::to_string(magnitude / 10000);
  std::string fraction = std::to_string(magnitude % 10000);
  // Pads the fraction to four digits before trimming, so 50 becomes "0050" and then "005", giving
  // "x.005" rather than "x.5".
  fraction.insert(0, 4 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += DecimalPoint(UserLocale()) + fraction;
  return negative ? "-" + text : text;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // Shifts the epoch so that days count from a March 1st, which puts leap days at the end of a
  // year. 146097 days make one 400-year era, and the era division rounds down for negative days.
  // Trace for z = 0: doe = 135080, yoe = 369, doy = 306, mp = 10. That gives d = 1, m = 1 and y =
  // 1969 + 1, which is 1970-01-01.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2 ? 1 : 0;
}

// An automation date: whole days since 1899-12-30, the fraction's absolute
// value is the time of day. Dates outside years 100..9999 give "".
std::string FormatDate(double value) {
  // Rejects non-finite values and values outside the supported year range before any conversion.
  if (!std::isfinite(value) || value < -657434.0 || value >= 2958466.0) return {};
  const double whole = std::trunc(value);
  // The time is taken from the fraction's absolute value. For -1.25 the whole part is -1 and the
  // fraction 0.25 gives 21600 seconds (06:00). Rounding can reach 86400, which is carried into the
  // day away from zero.
  auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(value - whole) * 86400.0));
  auto days = static_cast<std::int64_t>(whole);
  if (seconds >= 86400) {
    seconds -= 86400;
    days += value < 0 ? -1 : 1;
  }
  std::int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  // Subtracting 25569 turns the count from 1899-12-30 into days since 1970-01-01, as CivilFromDays
  // expects. A value of 25569.0 gives 1970-01-01.
  CivilFromDays(days - 25569, year, month, day);
  std::tm tm{};
  tm.tm_year = static_cast<int>(year - 1900);
  tm.tm_mon = static_cast<int>(month) - 1;
  tm.tm_mday = static_cast<int>(day);
  tm.tm_hour = static_cast<int>(seconds / 3600);
  tm.tm_min = static_cast<int>(seconds / 60 % 60);
  tm.tm_sec = static_cast<int>(seconds % 60);
  std::ostringstream out;
  out.imbue(UserLocale());
  out << std::put_time(&tm, "%x");
  // The time is appended only when it is not exactly midnight, so a whole-number date shows the
  // locale's date alone.
  if (seconds != 0) out << ' ' << std::put_time(&tm, "%X");
  return out.str();
}

// Combines several lambdas into one callable whose operator() is overloaded, so std::visit can
// handle each variant alternative with its own lambda.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// This deduction guide lets Overloaded{...} deduce its base types from the lambdas given.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

std::string TStrUtils::StringToJsonString(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() + 2);
  out.push_back('"');
  auto escapeUnit = [&out](char32_t unit) {
    out += "\\u";
    // Writes exactly four upper-case hex digits, taken from bits 12 down to 0.
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 0xF]);
  };
  for (std::size_t pos = 0; pos < value.size();) {
    const char32_t cp = NextCodePoint(value, pos);
    switch (cp) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'/':
        out += "\\/";
        break;
      case U'\b':
        out += "\\b";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\f':
        out += "\\f";
        break;
      case U'\r':
        out += "\\r";
        break;
      default:
        if (cp >= 0x10000) {
          escapeUnit(0xD800 + ((cp - 0x10000) >> 10));
          escapeUnit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else if (cp < 0x20 || cp >= 0x80) {
          escapeUnit(cp);
        } else {
          out.push_back(static_cast<char>(cp));
        }
    }
  }
  out.push_back('"');
  return out;
}

// An empty separator returns the whole value as one item. Otherwise n separators give n+1 items,
// with empty items kept: ",", "a,,b," gives "a", "", "b", "". An empty value gives one empty item.
TArrayStrings TStrUtils::ExplodeStrings(std::string_view separator, std::string_view value) {
  TArrayStrings result;
  if (separator.empty()) {
    result.emplace_back(value);
    return result;
  }
  for (std::size_t hit = value.find(separator); hit != std::string_view::npos;
       hit = value.find(separator)) {
    result.emplace_back(value.substr(0, hit));
    value.remove_prefix(hit + separator.size());
  }
  result.emplace_back(value);
  return result;
}

// Puts the separator only between items, so an empty array gives "" and a single item is returned
// unchanged.
std::string TStrUtils::ImplodeStrings(std::string_view separator,
                                      const TArrayStrings& arrayString) {
  std::string out;
  for (std::size_t i = 0; i < arrayString.size(); ++i) {
    if (i > 0) out += separator;
    out += arrayString[i];
  }
  return out;
}

// Replaces quote characters with hex escapes. Backslashes are left as they are.
std::string TStrUtils::QuoteJavascript(std::string_view value) {
  return ReplaceAll(ReplaceAll(value, "'", "\\x27"), "\"", "\\x22");
}

// Undoes the escapes in the opposite order from QuoteJavascript.
std::string TStrUtils::UnquoteJavascript(std::string_view value) {
  return ReplaceAll(ReplaceAll(value, "\\x27", "'"), "\\x22", "\"");
}

// Layers ':' and '|' escapes on top of QuoteJavascript. UnquoteArguments removes the inner
// JavaScript escapes first, then these.
std::string TStrUtils::QuoteArguments(std::string_view value) {
  return ReplaceAll(ReplaceAll(QuoteJavascript(value), ":", "\\x3a"), "|", "\\x7c");
}

std::string TStrUtils::UnquoteArguments(std::string_view value) {
  return ReplaceAll(ReplaceAll(UnquoteJavascript(value), "\\x3a", ":"), "\\x7c", "|");
}

// Lines are tested for emptiness before trimming, so only truly empty lines are skipped. "a\nb"
// gives "\"a\", \"b\"", a list without brackets.
std::string TStrUtils::GetJavascriptArrayFromMultilineString(std::string_view value) {
  std::string result;
  for (const std::string& line : ExplodeStrings("\n", value)) {
    if (line.empty()) continue;
    const std::string quoted = QuoteJavascript(TrimBlanks(line));
    if (!result.empty()) result += ", ";
    result += '"' + quoted + '"';
  }
  return result;
}

// Characters are picked uniformly by code point, so aLength counts characters rather than bytes,
// and multi-byte characters are never split. The generator lock is held for the whole loop.
std::string TStrUtils::GetRandomString(std::int32_t aLength, std::string_view aCharSequence) {
  const std::u32string chars = DecodeUtf8(aCharSequence);
  std::string out;
  if (aLength <= 0 || chars.empty()) return out;
  std::uniform_int_distribution<std::size_t> pick(0, chars.size() - 1);
  std::unique_lock<std::mutex> lock;
  std::mt19937& generator = RandomGenerator(lock);
  for (std::int32_t i = 0; i < aLength; ++i) AppendUtf8(out, chars[pick(generator)]);
  return out;
}

std::string TStrUtils::GetControlRandomSuffix(std::string_view name) {
  // Appends a dash and 10 characters drawn from 36 lower-case letters and digits.
  return std::string(name) + "-" + GetRandomString(10, "abcdefghijklmnopqrstuvwxyz1234567890");
}

// Takes the text after the first '?' and before any '#', then splits it on '&'. Each item is kept
// whole, including "name=", and '+' becomes a space before percent-decoding so "%2B" survives as
// '+'. "?a=1&b=x%20y" gives "a=1" and "b=x y". The arguments vector is cleared first.
void TStrUtils::GetUrlArguments(std::string_view url, std::vector<std::string>& arguments) {
  arguments.clear();
  const std::size_t question = url.find('?');
  if (question == std::string_view::npos) return;
  std::string_view query = url.substr(question + 1);
  query = query.substr(0, query.find('#'));
  if (query.empty()) return;
  for (const std::string& item : ExplodeStrings("&", query)) {
    arguments.push_back(PercentDecodeUtf8(ReplaceAll(item, "+", " ")));
  }
}

// Finds the first run of digits that is followed directly by a lower-case 'x' and a digit. "Video
// 1920x1080" gives 1920 and 1080. "3840X2160" matches nothing and leaves both at -1.
void TStrUtils::StrToResolution(std::string_view value, std::int32_t& width, std::int32_t& height) {
  width = -1;
  height = -1;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto toInt = [](std::string_view digits) {
    std::int32_t n = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (res.ec != std::errc{}) {
      throw std::out_of_range("'" + std::string(digits) + "' is not a valid integer value");
    }
    return n;
  };
  std::size_t i = 0;
  while (i < value.size()) {
    if (!isDigit(value[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < value.size() && isDigit(value[j])) ++j;
    if (j + 1 < value.size() && value[j] == 'x' && isDigit(value[j + 1])) {
      std::size_t k = j + 1;
      while (k < value.size() && isDigit(value[k])) ++k;
      // toInt throws out_of_range when a run overflows int32. If the height overflows, width has
      // already been assigned.
      width = toInt(value.substr(i, j - i));
      height = toInt(value.substr(j + 1, k - j - 1));
      return;
    }
    i = j;
  }
}

// Widens to 64 bits so negating the most negative int32 cannot overflow. The sign goes before the
// padding: (-5, 3) gives "-005". A length of zero or less adds no padding.
std::string TStrUtils::AddLeadingZeroes(std::int32_t number, std::int32_t length) {
  const std::int64_t wide = number;
  std::string digits = std::to_string(wide < 0 ? -wide : wide);
  if (length > 0 && digits.size() < static_cast<std::size_t>(length)) {
    digits.insert(0, static_cast<std::size_t>(length) - digits.size(), '0');
  }
  return number < 0 ? "-" + digits : digits;
}

std::string TStrUtils::RepeatString(std::string_view value, std::uint32_t count) {
  std::string out;
  out.reserve(value.size() * count);
  for (std::uint32_t i = 0; i < count; ++i) out += value;
  return out;
}

std::string TStrUtils::Capitalize(std::string_view value) {
  std::string out(value);
  // Only an ASCII a–z first byte is upper-cased. Text starting with any other character is
  // returned unchanged.
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
  return out;
}

bool TStrUtils::FilePathIsHttpUrl(std::string_view path) {
  return StartsWithNoCase(path, "http://") || StartsWithNoCase(path, "https://");
}

bool TStrUtils::FilePathIsAppRelative(std::string_view path) {
  return StartsWithNoCase(path, "app/files/");
}

bool TStrUtils::FilePathIsPluginRelative(std::string_view path) {
  return StartsWithNoCase(path, "app/plugins/");
}

// Only forward searches (soDown) are answered. Without soMatchCase, both strings are upper-cased
// per code point before searching.
bool TStrUtils::SubStringExists(std::string_view aString, std::string_view aSubString,
                                TStringSearchOptions aSearchOptions) {
  // A backward search from the first character has nothing to look at.
  if ((aSearchOptions & soDown) == 0 || aSubString.empty()) return false;
  std::u32string text = DecodeUtf8(aString);
  std::u32string needle = DecodeUtf8(aSubString);
  if ((aSearchOptions & soMatchCase) == 0) {
    for (char32_t& c : text) c = UnicodeToUpper(c);
    for (char32_t& c : needle) c = UnicodeToUpper(c);
  }
  const bool wholeWord = (aSearchOptions & soWholeWord) != 0;
  // Every occurrence is tried, restarting one position later so overlapping matches are not
  // missed. For whole words, "cat" in "cats cat" fails at 0 because 's' follows, then succeeds at
  // 5.
  for (std::size_t at = text.find(needle); at != std::u32string::npos;
       at = text.find(needle, at + 1)) {
    if (!wholeWord) return true;
    const std::size_t end = at + needle.size();
    const bool startsWord = at == 0 || !IsWordChar(text[at - 1]);
    const bool endsWord = end == text.size() || !IsWordChar(text[end]);
    if (startsWord && endsWord) return true;
  }
  return false;
}

// Empty, null and unsupported values give "". Floats use 7 significant digits and doubles 15, both
// through the locale's decimal point. Any other alternative goes through std::to_string.
std::string TStrUtils::OleVarToStr(const TOleVariant& value) {
  return std::visit(Overloaded{
                        [](std::monostate) { return std::string(); },
                        [](TOleNull) { return std::string(); },
                        [](TOleUnsupported) { return std::string(); },
                        [](const std::string& s) { return s; },
                        [](bool b) { return std::string(b ? "True" : "False"); },
                        [](float f) { return FormatFloat(f, 7); },
                        [](double d) { return FormatFloat(d, 15); },
                        [](TOleCurrency c) { return FormatCurrency(c.Scaled); },
                        [](TOleDate d) { return FormatDate(d.Value); },
                        [](auto n) { return std::to_string(n); },
                    },
                    value);
}

// The folder part keeps its trailing '/'. The subfolder is the file name without its last
// extension plus suffix, or tempCache when no path is given, and always ends in '/'.
// "/opt/app/main.bin" with "_cache" gives "/opt/app/main_cache/" if /opt/app is a directory,
// otherwise defaultDir followed by "main_cache/".
std::string TStrUtils::GetCompilerCacheDir(std::string_view appFilePath, std::string_view suffix,
                                           std::string_view tempCache,
                                           std::string_view defaultDir) {
  const std::size_t slash = appFilePath.rfind('/');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : appFilePath.substr(0, slash + 1);
  std::string sub;
  if (!appFilePath.empty()) {
    std::string_view name =
        slash == std::string_view::npos ? appFilePath : appFilePath.substr(slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
      name = name.substr(0, dot);
    }
    sub = std::string(name) + std::string(suffix);
  } else {
    sub = std::string(tempCache);
  }
  if (sub.empty() || sub.back() != '/') sub += '/';
  std::error_code ec;
  // The error_code overload does not throw, so a failed check counts as "not a directory" and
  // falls through to defaultDir. A path without '/' always uses defaultDir.
  if (!folder.empty() && std::filesystem::is_directory(PathFromUtf8(folder), ec)) {
    return std::string(folder) + sub;
  }
  std::string base(defaultDir);
  if (base.empty() || base.back() != '/') base += '/';
  return base + sub;
}

// Adds '/' when missing, so an empty URL becomes "/".
std::string TStrUtils::AddTrailingUrlSlash(std::string_view url) {
  std::string out(url);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

}  // namespace kru
