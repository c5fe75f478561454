/*
 * Table-driven tests for the TStrUtils helpers: JSON and JavaScript quoting, splitting and
 * joining, random strings, URL query decoding, resolution parsing, number and text formatting,
 * path kinds, substring search options, variant-to-text conversion and the compiler cache folder.
 * Parameterized suites take their rows from INSTANTIATE_TEST_SUITE_P lists and name each generated
 * test after the row's name field, so a failure points at the row. The cache-folder tests run in a
 * fresh temporary directory that the fixture makes in SetUp and removes in TearDown.
 */
#include "shared/strings/str_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kru {
namespace {

using namespace std::string_literals;

// One input and expected output, shared by the JSON-escaping and JavaScript-array suites; CaseName
// turns the name into the test suffix, so it must be a valid gtest identifier.
struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

std::string CaseName(const testing::TestParamInfo<TextCase>& info) {
  return info.param.name;
}

class StringToJsonStringTest : public testing::TestWithParam<TextCase> {};

TEST_P(StringToJsonStringTest, EscapesToAsciiLiteral) {
  const std::string json = TStrUtils::StringToJsonString(GetParam().input);
  EXPECT_EQ(json, GetParam().expected);
  for (const char c : json) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << json;
  // Always a literal a JSON parser reads back to the (repaired) text.
  EXPECT_FALSE(nlohmann::json::parse(json, nullptr, false).is_discarded()) << json;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringToJsonStringTest,
    testing::Values(TextCase{"Empty", "", R"("")"}, TextCase{"Plain", "abc 123", R"("abc 123")"},
                    TextCase{"NamedControls", "\t\n\x01\b\f\r", R"("\t\n\u0001\b\f\r")"},
                    TextCase{"UnitBelowSpace", "\x1F", R"("\u001F")"},
                    TextCase{"Nul", "a\0b"s, R"("a\u0000b")"},
                    TextCase{"QuoteBackslashSolidus", R"(C:\a/b "q")", R"("C:\\a\/b \"q\"")"},
                    TextCase{"Delete", "\x7F", "\"\x7F\""},
                    TextCase{"AccentSolidusEuro", "\xC3\xA9/\xE2\x82\xAC", R"("\u00E9\/\u20AC")"},
                    TextCase{"Cjk", "\xE5\x90\x8D", R"("\u540D")"},
                    TextCase{"OutsideBmp", "\xF0\x9F\x98\x80", R"("\uD83D\uDE00")"},
                    TextCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", R"("\uDBFF\uDFFF")"},
                    TextCase{"InvalidByte",
                             "a\xFF"
                             "b",
                             R"("a\uFFFDb")"},
                    TextCase{"TruncatedSequence", "\xE2\x82", R"("\uFFFD\uFFFD")"},
                    TextCase{"EncodedSurrogate", "\xED\xA0\x80", R"("\uFFFD\uFFFD\uFFFD")"},
                    TextCase{"Overlong", "\xC0\xAF", R"("\uFFFD\uFFFD")"}),
    CaseName);

struct ExplodeCase {
  const char* name;
  std::string separator;
  std::string value;
  TArrayStrings parts;
};

class ExplodeStringsTest : public testing::TestWithParam<ExplodeCase> {};

TEST_P(ExplodeStringsTest, SplitsAndJoinsBack) {
  const ExplodeCase& c = GetParam();
  EXPECT_EQ(TStrUtils::ExplodeStrings(c.separator, c.value), c.parts);
  if (!c.separator.empty()) {
    // The round trip holds because splitting keeps empty parts at the ends and in the middle: "a,"
    // splits to "a" and "" and joins back to "a,".
    EXPECT_EQ(TStrUtils::ImplodeStrings(c.separator, c.parts), c.value);
  }
}

// An empty value still gives one empty part. Separators match left to right, without overlap and
// case-sensitively, so "a::b:c::" on "::" gives "a", "b:c" and a trailing empty part. An empty
// separator leaves the value whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExplodeStringsTest,
    testing::Values(ExplodeCase{"Empty", ";", "", {""}},
                    ExplodeCase{"FileTypes", "|", "Text|*.txt", {"Text", "*.txt"}},
                    ExplodeCase{"Three", "|", "a|b|c", {"a", "b", "c"}},
                    ExplodeCase{"EmptyMiddle", ",", "a,,b", {"a", "", "b"}},
                    ExplodeCase{"TrailingSeparator", ",", "a,", {"a", ""}},
                    ExplodeCase{"LeadingSeparator", ",", ",a", {"", "a"}},
                    ExplodeCase{"NoSeparator", ",", "abc", {"abc"}},
                    ExplodeCase{"MultiCharSeparator", "::", "a::b:c::", {"a", "b:c", ""}},
                    ExplodeCase{"CaseSensitive", "X", "axbXc", {"axb", "c"}},
                    ExplodeCase{"EmptySeparator", "", "a,b", {"a,b"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The separator goes only between items: no items give empty text, one item comes back unchanged,
// and an empty item still gets a separator on each side.
TEST(ImplodeStringsTest, EmptyAndSingle) {
  EXPECT_EQ(TStrUtils::ImplodeStrings(",", {}), "");
  EXPECT_EQ(TStrUtils::ImplodeStrings(",", {"only"}), "only");
  EXPECT_EQ(TStrUtils::ImplodeStrings(", ", {"a", "", "b"}), "a, , b");
}

struct QuoteCase {
  const char* name;
  std::string plain;
  std::string quoted;
};

class QuoteTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, QuoteJavascriptRoundTrips) {
  EXPECT_EQ(TStrUtils::QuoteJavascript(GetParam().plain), GetParam().quoted);
  EXPECT_EQ(TStrUtils::UnquoteJavascript(GetParam().quoted), GetParam().plain);
}

// Quoting swaps ' and " for the lower-case escapes \x27 and \x22 and leaves backslashes alone, so
// text that already looks escaped, such as a\b\n, is unchanged both ways.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteTest,
    testing::Values(QuoteCase{"Empty", "", ""}, QuoteCase{"Plain", "abc", "abc"},
                    QuoteCase{"ApostropheAndQuotes", R"(it's "x")", R"(it\x27s \x22x\x22)"},
                    QuoteCase{"BackslashUnchanged", R"(a\b\n)", R"(a\b\n)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unquoting undoes only the exact lower-case escapes that quoting writes: \X27 and a cut-off \x2
// stay as typed, and UnquoteArguments decodes \x3a and \x7c but not \x3A or \x7C.
TEST(QuoteTest, UnquoteOnlyExactLowerCaseEscapes) {
  EXPECT_EQ(TStrUtils::UnquoteJavascript(R"(\x27\X27\x22\x2)"), R"('\X27"\x2)");
  EXPECT_EQ(TStrUtils::UnquoteArguments(R"(\x3A\x3a\x7C\x7c)"), R"(\x3A:\x7C|)");
}

TEST(QuoteTest, QuoteArgumentsRoundTrips) {
  // Argument quoting escapes ':' and '|' as well as both quote marks, so "a:b|c" becomes
  // a\x3ab\x7cc.
  EXPECT_EQ(TStrUtils::QuoteArguments("a:b|c"), R"(a\x3ab\x7cc)");
  EXPECT_EQ(TStrUtils::QuoteArguments(R"('a':"b"|)"), R"(\x27a\x27\x3a\x22b\x22\x7c)");
  EXPECT_EQ(TStrUtils::UnquoteArguments(R"(\x27a\x27\x3a\x22b\x22\x7c)"), R"('a':"b"|)");
}

class JavascriptArrayTest : public testing::TestWithParam<TextCase> {};

TEST_P(JavascriptArrayTest, BuildsArrayItems) {
  EXPECT_EQ(TStrUtils::GetJavascriptArrayFromMultilineString(GetParam().input),
            GetParam().expected);
}

// Each line is trimmed of blanks and a trailing carriage return, quoted with the \x escapes, and
// joined with ", ". Truly empty lines are skipped, but a line holding only blanks or only \r still
// yields an empty item, which is why "\n\n" gives nothing and "\r" gives "".
INSTANTIATE_TEST_SUITE_P(
    Cases, JavascriptArrayTest,
    testing::Values(TextCase{"Empty", "", ""}, TextCase{"TwoLineFeeds", "\n\n", ""},
                    TextCase{"One", "one", R"("one")"},
                    TextCase{"SkipsEmptyLines", "one\ntwo\n\nthree", R"("one", "two", "three")"},
                    TextCase{"TrimsAndDropsCarriageReturn", " one \r\n\ttwo\r\n",
                             R"("one", "two")"},
                    TextCase{"BlankLineGivesEmptyItem", "a\n   \nb", R"("a", "", "b")"},
                    TextCase{"LoneCarriageReturnItem", "\r", R"("")"},
                    TextCase{"Quotes", "it's\n\"x\"", R"("it\x27s", "\x22x\x22")"}),
    CaseName);

TEST(RandomStringTest, DrawsWholeCharactersOfTheSequence) {
  // A count of zero or below, or an empty character sequence, gives empty text.
  EXPECT_EQ(TStrUtils::GetRandomString(0, "abc"), "");
  EXPECT_EQ(TStrUtils::GetRandomString(-5, "abc"), "");
  EXPECT_EQ(TStrUtils::GetRandomString(5, ""), "");
  EXPECT_EQ(TStrUtils::GetRandomString(4, "z"), "zzzz");
  // Multi-byte characters are never cut: 200 picks of two three-byte ones.
  const std::string picked = TStrUtils::GetRandomString(200, "\xE2\x82\xAC\xE5\x90\x8D");
  // 200 picks of three-byte characters make 600 bytes, and reading them in 3-byte steps must find
  // only the two whole characters, which shows that no pick split one.
  ASSERT_EQ(picked.size(), 600u);
  std::set<std::string> seen;
  for (std::size_t i = 0; i < picked.size(); i += 3) seen.insert(picked.substr(i, 3));
  EXPECT_EQ(seen, (std::set<std::string>{"\xE2\x82\xAC", "\xE5\x90\x8D"}));
}

TEST(RandomStringTest, ControlSuffixIsNameHyphenAndTenLowerAlnum) {
  const std::string suffix = TStrUtils::GetControlRandomSuffix("button");
  // "button" plus the hyphen is 7 characters, and ten random characters follow, for 17 in all.
  ASSERT_EQ(suffix.size(), 17u);
  EXPECT_EQ(suffix.substr(0, 7), "button-");
  for (const char c : suffix.substr(7)) {
    EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << suffix;
  }
  // Two calls with the same name must differ, so the random part is drawn anew on each call.
  EXPECT_NE(TStrUtils::GetControlRandomSuffix("b"), TStrUtils::GetControlRandomSuffix("b"));
}

struct UrlCase {
  const char* name;
  std::string url;
  std::vector<std::string> arguments;
};

class UrlArgumentsTest : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlArgumentsTest, DecodesQueryItems) {
  // The vector starts with a stale item, so every row, including those expecting no items, shows
  // that GetUrlArguments replaces the contents rather than appending.
  std::vector<std::string> arguments = {"stale"};
  TStrUtils::GetUrlArguments(GetParam().url, arguments);
  EXPECT_EQ(arguments, GetParam().arguments);
}

// Only the text between '?' and '#' is split on '&'. An empty query gives no items, while a
// trailing '&' adds an empty one. '+' becomes a space. %XX is decoded after splitting, so %26
// stays inside its item. Malformed escapes stay as typed, and decoded bytes that are not valid
// UTF-8 become U+FFFD (EF BF BD).
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlArgumentsTest,
    testing::Values(UrlCase{"NoQuery", "file:///index.html", {}},
                    UrlCase{"EmptyQuery", "file:///index.html?", {}},
                    UrlCase{"Items", "file:///a.html?x=1&y=two", {"x=1", "y=two"}},
                    UrlCase{"PlusAndPercent",
                            "http://h/p?q=a+b%2Bc&n=%C3%A9t%C3%A9",
                            {"q=a b+c", "n=\xC3\xA9t\xC3\xA9"}},
                    UrlCase{"BlanksKept", "http://h/?a= 1 &b", {"a= 1 ", "b"}},
                    UrlCase{"EmptyItems", "http://h/?a&&b&", {"a", "", "b", ""}},
                    UrlCase{"FragmentDropped", "http://h/?a=1#top", {"a=1"}},
                    UrlCase{"EncodedAmpersandStaysInItem", "http://h/?a=x%26y", {"a=x&y"}},
                    UrlCase{"BadEscapesKept", "http://h/?a=%zz%4&b=%", {"a=%zz%4", "b=%"}},
                    UrlCase{"InvalidUtf8Repaired", "http://h/?a=%FF", {"a=\xEF\xBF\xBD"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ResolutionCase {
  const char* name;
  std::string value;
  int width;
  int height;
};

class StrToResolutionTest : public testing::TestWithParam<ResolutionCase> {};

TEST_P(StrToResolutionTest, FindsFirstWidthXHeight) {
  int width = 0;
  int height = 0;
  TStrUtils::StrToResolution(GetParam().value, width, height);
  EXPECT_EQ(width, GetParam().width);
  EXPECT_EQ(height, GetParam().height);
}

// A match needs digits, a lower-case x and digits with nothing between them: in "a 12 x3 4x5 6x7"
// the space breaks "12 x3", so 4x5 comes first. "1x2x3" stops after the height, leading zeros read
// as decimal, and no match leaves both at -1.
INSTANTIATE_TEST_SUITE_P(Cases, StrToResolutionTest,
                         testing::Values(ResolutionCase{"Plain", "1920x1080", 1920, 1080},
                                         ResolutionCase{"InsideText", "size 800x600 px", 800, 600},
                                         ResolutionCase{"UpperCaseX", "1920X1080", -1, -1},
                                         ResolutionCase{"Empty", "", -1, -1},
                                         ResolutionCase{"MissingHeight", "800x", -1, -1},
                                         ResolutionCase{"FirstMatchWins", "a 12 x3 4x5 6x7", 4, 5},
                                         ResolutionCase{"Chained", "1x2x3", 1, 2},
                                         ResolutionCase{"LeadingZeros", "0800x0600", 800, 600},
                                         ResolutionCase{"Largest", "2147483647x1", 2147483647, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both outputs are first reset to -1, then the width is stored before the height is parsed. An
// overflowing width therefore leaves -1 and -1, while an overflowing height leaves the stored
// width 10.
TEST(StrToResolutionTest, OverflowThrowsAndKeepsWhatWasSet) {
  int width = 0;
  int height = 0;
  EXPECT_THROW(TStrUtils::StrToResolution("99999999999x10", width, height), std::out_of_range);
  EXPECT_EQ(width, -1);
  EXPECT_EQ(height, -1);
  EXPECT_THROW(TStrUtils::StrToResolution("10x2147483648", width, height), std::out_of_range);
  EXPECT_EQ(width, 10);
  EXPECT_EQ(height, -1);
}

TEST(FormattingTest, AddLeadingZeroes) {
  struct Case {
    int number, length;
    const char* expected;
  };
  // The length is a minimum count of digits, not counting the sign, and a longer number is never
  // cut. For INT32_MIN and 12, the ten digits of 2147483648 get two zeros after the sign, and a
  // length of zero or below pads nothing.
  for (const Case& c :
       {Case{7, 3, "007"}, Case{1234, 2, "1234"}, Case{-5, 3, "-005"}, Case{0, 0, "0"},
        Case{0, 2, "00"}, Case{5, -3, "5"}, Case{INT32_MIN, 12, "-002147483648"}}) {
    EXPECT_EQ(TStrUtils::AddLeadingZeroes(c.number, c.length), c.expected)
        << c.number << " " << c.length;
  }
}

TEST(FormattingTest, RepeatStringAndCapitalize) {
  EXPECT_EQ(TStrUtils::RepeatString("ab", 3), "ababab");
  EXPECT_EQ(TStrUtils::RepeatString("ab", 0), "");
  EXPECT_EQ(TStrUtils::RepeatString("", 5), "");
  struct Case {
    const char* value;
    const char* expected;
  };
  // Only a leading ASCII letter is upper-cased; a digit or a two-byte é at the start leaves the
  // text as it is.
  for (const Case& c : {Case{"", ""}, Case{"hello world", "Hello world"}, Case{"Hello", "Hello"},
                        Case{"1a", "1a"}, Case{"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}}) {
    EXPECT_EQ(TStrUtils::Capitalize(c.value), c.expected);
  }
  // A slash is appended only when the text does not already end in one, so empty text becomes "/".
  EXPECT_EQ(TStrUtils::AddTrailingUrlSlash(""), "/");
  EXPECT_EQ(TStrUtils::AddTrailingUrlSlash("http://h"), "http://h/");
  EXPECT_EQ(TStrUtils::AddTrailingUrlSlash("http://h/"), "http://h/");
}

TEST(PathKindTest, PrefixesWithoutRegardToCase) {
  struct Case {
    const char* path;
    bool http, app, plugin;
  };
  // Case is ignored but separators must be exact: "https:/x" has one slash, and backslashes or a
  // leading '/' don't count. In these rows app-relative means starting with app/files/ and
  // plugin-relative means app/plugins/, so no path is both.
  for (const Case& c :
       {Case{"HTTPS://x", true, false, false}, Case{"http://x", true, false, false},
        Case{"https:/x", false, false, false}, Case{"ftp://x", false, false, false},
        Case{"App/Files/a.txt", false, true, false}, Case{"app\\files\\a.txt", false, false, false},
        Case{"app/plugins/p.dll", false, false, true}, Case{"APP/PLUGINS/", false, false, true},
        Case{"", false, false, false}, Case{"/app/files/x", false, false, false}}) {
    EXPECT_EQ(TStrUtils::FilePathIsHttpUrl(c.path), c.http) << c.path;
    EXPECT_EQ(TStrUtils::FilePathIsAppRelative(c.path), c.app) << c.path;
    EXPECT_EQ(TStrUtils::FilePathIsPluginRelative(c.path), c.plugin) << c.path;
  }
}

TEST(SubStringExistsTest, Options) {
  struct Case {
    const char* text;
    const char* sub;
    TStringSearchOptions options;
    bool expected;
  };
  // Without soDown nothing is found, even an exact match. soWholeWord needs a non-word character
  // or an end of the text on each side: '_' and '(' count as boundaries, é does not. "Worlds
  // World" still matches because the later hit qualifies. Non-ASCII letters fold case, and an
  // empty text or an empty search never matches.
  for (const Case& c : {
           Case{"Hello World", "world", soDown, true},
           Case{"Hello World", "world", soDown | soMatchCase, false},
           Case{"Hello World", "World", soDown | soMatchCase, true},
           Case{"Hello World", "World", soMatchCase, false},
           Case{"Hello World", "H", 0, false},
           Case{"Hello World", "Wor", soDown | soWholeWord, false},
           Case{"Hello World", "World", soDown | soWholeWord, true},
           Case{"Hello World", "hello", soDown | soWholeWord, true},
           Case{"Worlds World", "world", soDown | soWholeWord, true},
           Case{"a_b", "b", soDown | soWholeWord, true},
           Case{"ab", "b", soDown | soWholeWord, false},
           Case{"\xC3\xA9t\xC3\xA9", "t", soDown | soWholeWord, false},
           Case{"(x)", "x", soDown | soWholeWord, true},
           Case{"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", soDown, true},
           Case{"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", soDown | soMatchCase, false},
           Case{"abc", "", soDown, false},
           Case{"", "a", soDown, false},
       }) {
    EXPECT_EQ(TStrUtils::SubStringExists(c.text, c.sub, c.options), c.expected)
        << c.text << " / " << c.sub << " / " << c.options;
  }
}

TEST(OleVarToStrTest, KindsAndValues) {
  // The old value is copied into a string before setenv, because the pointer getenv returned may
  // not stay valid once the environment changes, and it is put back or unset at the end so later
  // tests see the original.
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("LC_ALL", "C", 1);  // regional format of the C locale: "." and %x as mm/dd/yy
  struct Case {
    TOleVariant value;
    const char* expected;
  };
  // Empty, null and unsupported kinds give empty text. Doubles print at most 15 significant digits
  // with an upper-case E exponent, and the float 0.1 prints as 0.1. Currency counts
  // ten-thousandths, so 12345 reads 1.2345. A whole date serial prints only the date, a .5
  // fraction adds 12:00:00, and an out-of-range serial gives empty text.
  for (const Case& c : {
           Case{std::monostate{}, ""},
           Case{TOleNull{}, ""},
           Case{TOleUnsupported{}, ""},
           Case{std::string("text"), "text"},
           Case{true, "True"},
           Case{false, "False"},
           Case{std::int8_t{-8}, "-8"},
           Case{std::uint8_t{255}, "255"},
           Case{std::int32_t{-42}, "-42"},
           Case{std::uint64_t{18446744073709551615u}, "18446744073709551615"},
           Case{1.5, "1.5"},
           Case{0.1f, "0.1"},
           Case{1e20, "1E20"},
           Case{1.5e-7, "1.5E-7"},
           Case{1.0 / 3.0, "0.333333333333333"},
           Case{TOleCurrency{12345}, "1.2345"},
           Case{TOleCurrency{-20000}, "-2"},
           Case{TOleDate{45000.0}, "03/15/23"},
           Case{TOleDate{45000.5}, "03/15/23 12:00:00"},
           Case{TOleDate{1e12}, ""},
       }) {
    EXPECT_EQ(TStrUtils::OleVarToStr(c.value), c.expected) << "kind " << c.value.index();
  }
  if (saved != nullptr) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

// Each test gets its own folder, named with a random hex suffix, so runs share no state; TearDown
// deletes it even when an expectation failed.
class CompilerCacheDirTest : public testing::Test {
 protected:
  void SetUp() override {
    FDir = std::filesystem::temp_directory_path() /
           ("kru-cache-test-" + TStrUtils::GetRandomString(8, "abcdef0123456789"));
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  std::filesystem::path FDir;
};

// If the project file's folder exists, the cache sits beside the file, named after it with only
// the last extension dropped plus the suffix ("a.b.proj" gives "a.b/"). Otherwise the same name
// goes under the default folder, and with no project the temporary name is used there. A slash is
// added only where one is missing.
TEST_F(CompilerCacheDirTest, UsesProjectFolderWhenItExists) {
  const std::string dir = FDir.string() + "/";
  EXPECT_EQ(TStrUtils::GetCompilerCacheDir(dir + "site.proj", "_cache", "tmp", "/def"),
            dir + "site_cache/");
  EXPECT_EQ(TStrUtils::GetCompilerCacheDir(dir + "a.b.proj", "", "tmp", "/def"), dir + "a.b/");
  EXPECT_EQ(TStrUtils::GetCompilerCacheDir(dir + "missing/site.proj", "_c", "tmp", "/def"),
            "/def/site_c/");
  EXPECT_EQ(TStrUtils::GetCompilerCacheDir("", "_c", "tmp", "/def/"), "/def/tmp/");
  EXPECT_EQ(TStrUtils::GetCompilerCacheDir("", "_c", "tmp/", "/def"), "/def/tmp/");
  EXPECT_EQ(TStrUtils::GetCompilerCacheDir("site.proj", "_c", "tmp", "/def"), "/def/site_c/");
}

// A symbolic link to a folder counts as an existing folder, and the result keeps the link's path
// rather than the resolved one.
TEST_F(CompilerCacheDirTest, FollowsLinkToFolder) {
  std::filesystem::create_directories(FDir / "real");
  std::filesystem::create_directory_symlink(FDir / "real", FDir / "link");
  const std::string link = (FDir / "link").string();
  EXPECT_EQ(TStrUtils::GetCompilerCacheDir(link + "/p.x", "_c", "tmp", "/def"), link + "/p_c/");
}

}  // namespace
}  // namespace kru
