#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kru {

using TArrayStrings = std::vector<std::string>;

// Search options of TStrUtils::SubStringExists; combine with |.
enum TStringSearchOption : unsigned {
  soDown = 1u << 0,
  soMatchCase = 1u << 1,
  soWholeWord = 1u << 2,
};
using TStringSearchOptions = unsigned;

// Values that OleVarToStr renders besides strings, integers, Booleans and
// floating-point numbers.
struct TOleNull {};         // a null value: renders as ""
struct TOleUnsupported {};  // arrays, interfaces and other kinds: ""
struct TOleCurrency {       // fixed point, four decimals
  std::int64_t Scaled = 0;  // value * 10000
};
struct TOleDate {  // days since 1899-12-30, fraction = time
  double Value = 0.0;
};

using TOleVariant =
    std::variant<std::monostate, TOleNull, TOleUnsupported, std::string, bool, std::int8_t,
                 std::uint8_t, std::int16_t, std::uint16_t, std::int32_t, std::uint32_t,
                 std::int64_t, std::uint64_t, float, double, TOleCurrency, TOleDate>;

// Stateless string helpers. Text is UTF-8; "character" means a code point
// unless a function says otherwise.
class TStrUtils {
 public:
  TStrUtils() = delete;

  // A JSON string literal (quotes included) in pure ASCII: every UTF-16 code
  // unit of the text from U+0080 up, and every control character, becomes a
  // \uXXXX escape with upper-case hex digits; a character outside the BMP
  // gives two escapes. Invalid UTF-8 bytes are read as U+FFFD.
  static std::string StringToJsonString(std::string_view value);

  static TArrayStrings ExplodeStrings(std::string_view separator, std::string_view value);
  static std::string ImplodeStrings(std::string_view separator, const TArrayStrings& arrayString);

  static std::string QuoteJavascript(std::string_view value);
  static std::string UnquoteJavascript(std::string_view value);
  static std::string QuoteArguments(std::string_view value);
  static std::string UnquoteArguments(std::string_view value);
  static std::string GetJavascriptArrayFromMultilineString(std::string_view value);

  // aLength code points, each drawn uniformly from the code points of
  // aCharSequence; "" when aLength <= 0 or aCharSequence is empty.
  static std::string GetRandomString(std::int32_t aLength, std::string_view aCharSequence);
  static std::string GetControlRandomSuffix(std::string_view name);

  // Fills arguments with the decoded name=value items of the URL's query.
  static void GetUrlArguments(std::string_view url, std::vector<std::string>& arguments);
  // Throws std::out_of_range when a group does not fit a 32-bit integer.
  static void StrToResolution(std::string_view value, std::int32_t& width, std::int32_t& height);

  static std::string AddLeadingZeroes(std::int32_t number, std::int32_t length);
  static std::string RepeatString(std::string_view value, std::uint32_t count);
  static std::string Capitalize(std::string_view value);

  static bool FilePathIsHttpUrl(std::string_view path);
  static bool FilePathIsAppRelative(std::string_view path);
  static bool FilePathIsPluginRelative(std::string_view path);

  static bool SubStringExists(std::string_view aString, std::string_view aSubString,
                              TStringSearchOptions aSearchOptions);

  static std::string OleVarToStr(const TOleVariant& value);

  // A folder path ending with "/".
  static std::string GetCompilerCacheDir(std::string_view appFilePath, std::string_view suffix,
                                         std::string_view tempCache, std::string_view defaultDir);

  static std::string AddTrailingUrlSlash(std::string_view url);

  static std::string GetFileMIMEType(std::string_view fileName);
};

}  // namespace kru
