/*
 * Checks how raw settings-file bytes become text lines and how the in-memory settings read values
 * back from those lines. Every reading test follows the same path: bytes go into LoadTextLines,
 * the resulting lines go into SetStrings on a TMemIniFile, and then ReadString, ReadInteger or
 * ReadBool is called with a default. LoadTextLines picks the encoding from a byte order mark, from
 * whether the bytes are valid UTF-8, or otherwise reads them as CP1252. It splits on CR, LF or
 * CRLF and stops at a NUL. The parameterised suites keep their cases in tables, and each case's
 * name field becomes the test name, so a failure points straight at its row.
 */
#include "shared/settings/mem_ini_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kru {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Every reading test builds its settings through this helper, so decoding is exercised together
// with parsing.
TMemIniFile Load(const std::string& bytes) {
  TMemIniFile ini;
  ini.SetStrings(LoadTextLines(bytes));
  return ini;
}

// The lines field is the exact list expected, so an extra or missing empty line fails the case.
struct DecodeCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

class LoadTextLinesTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(LoadTextLinesTest, DecodesAndSplits) {
  EXPECT_EQ(LoadTextLines(GetParam().bytes), GetParam().lines);
}

// The s suffix is needed wherever a literal holds a NUL; without it the string would end at the
// first zero byte. In "Cp1252WhenNotUtf8", the 0xE9 is not followed by a continuation byte, so the
// bytes are not valid UTF-8 and the whole text is read as CP1252: 0x80 becomes E2 82 AC. In
// "Utf16OddByteDropped", FF FE selects little endian and "a\0" gives 'a'. The final 'b' is half of
// a unit and is dropped, which leaves {"a"}.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadTextLinesTest,
    testing::Values(
        DecodeCase{"Empty", "", {}},
        DecodeCase{"Utf8Bom", "\xEF\xBB\xBF[App]\r\nID=x"s, {"[App]", "ID=x"}},
        DecodeCase{"Utf8NoBom", "Name=Caf\xC3\xA9"s, {"Name=Caf\xC3\xA9"}},
        DecodeCase{"Utf8BomInvalidBytesBecomeReplacement",
                   "\xEF\xBB\xBF"
                   "a\xFF"
                   "b"s,
                   {"a\xEF\xBF\xBD"
                    "b"}},
        DecodeCase{"Cp1252WhenNotUtf8",
                   "Name=Caf\xE9 \x80 \x93x\x94"s,
                   {"Name=Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"}},
        DecodeCase{"Cp1252UnassignedByteKept", "a\x81\xE9"s, {"a\xC2\x81\xC3\xA9"}},
        DecodeCase{"Cp1252OverlongUtf8", "\xC0\xAF"s, {"\xC3\x80\xC2\xAF"}},
        DecodeCase{"Utf16Le",
                   "\xFF\xFE"
                   "I\0D\0=\0\xE9\0\r\0\n\0x\0"s,
                   {"ID=\xC3\xA9", "x"}},
        DecodeCase{"Utf16Be", "\xFE\xFF\0I\0D\0=\x20\xAC\0\n\0y"s, {"ID=\xE2\x82\xAC", "y"}},
        DecodeCase{"Utf16SurrogatePair", "\xFF\xFE\x3D\xD8\x00\xDE"s, {"\xF0\x9F\x98\x80"}},
        DecodeCase{"Utf16LoneSurrogates",
                   "\xFF\xFE\x00\xDE"
                   "a\0\x3D\xD8"s,
                   {"\xEF\xBF\xBD"
                    "a\xEF\xBF\xBD"}},
        DecodeCase{"Utf16HighThenNonLow",
                   "\xFF\xFE\x3D\xD8"
                   "b\0"s,
                   {"\xEF\xBF\xBD"
                    "b"}},
        DecodeCase{"Utf16OddByteDropped",
                   "\xFF\xFE"
                   "a\0b"s,
                   {"a"}},
        DecodeCase{"Utf16BomOnly", "\xFF\xFE"s, {}},
        DecodeCase{"Utf16NulEndsText",
                   "\xFF\xFE"
                   "a\0\n\0b\0\0\0c\0"s,
                   {"a", "b"}},
        DecodeCase{"LineBreakKinds", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        DecodeCase{"EmptyLinesKept", "a\n\n\rb", {"a", "", "", "b"}},
        DecodeCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
        DecodeCase{"TrailingBreakAddsNoLine", "a\r\n", {"a"}},
        DecodeCase{"NulEndsText", "a\nb\0c\nd"s, {"a", "b"}},
        DecodeCase{"BytesAfterNulDoNotChangeEncoding", "\xC3\xA9\0\xFF"s, {"\xC3\xA9"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A nullopt value means the key must not be found, so ReadString has to return the "<default>" the
// test passes in.
struct ReadCase {
  const char* name;
  std::string text;
  const char* section;
  const char* key;
  std::optional<std::string> value;  // nullopt: the default applies
};

class ReadStringTest : public testing::TestWithParam<ReadCase> {};

// Comparing against value_or("<default>") separates a missing key from an empty value:
// "EmptyValueIsNotDefault" expects "", not "<default>".
TEST_P(ReadStringTest, ReadsAsWritten) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(Load(c.text).ReadString(c.section, c.key, "<default>"), c.value.value_or("<default>"));
}

// Section and key names match without regard to case, non-ASCII letters included. For a duplicate
// key, the first occurrence wins. A repeated section adds to the earlier one and does not replace
// it. A line that starts with ';' after trimming is a comment, but a ';' inside a value is kept. A
// '[' with no closing ']' is read as a key line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStringTest,
    testing::Values(
        ReadCase{"Plain", "[App]\nID=com.example", "App", "ID", "com.example"},
        ReadCase{"BlanksAroundEqualsLowerCaseKey", "[App]\nid = com.example", "App", "ID",
                 "com.example"},
        ReadCase{"SectionCaseInsensitive", "[aPP]\nID=1", "App", "ID", "1"},
        ReadCase{"NonAsciiNamesCaseInsensitive", "[\xC3\x84rger]\n\xC3\xA9t\xC3\xA9=1",
                 "\xC3\xA4RGER", "\xC3\x89T\xC3\x89", "1"},
        ReadCase{"LinesTrimmed", "  \t[App]  \n\t Name=My App \t\r\n", "App", "Name", "My App"},
        ReadCase{"SectionNameTrimmed", "[ App ]\nID=1", "App", "ID", "1"},
        ReadCase{"ValueKeepsInnerEquals", "[App]\nWebviewArguments=--a=1 --b=2", "App",
                 "WebviewArguments", "--a=1 --b=2"},
        ReadCase{"EmptyValueIsNotDefault", "[App]\nIndexHtml=", "App", "IndexHtml", ""},
        ReadCase{"KeyWithoutEquals", "[App]\nDebug", "App", "Debug", ""},
        ReadCase{"Absent", "[App]\nID=1", "App", "Name", std::nullopt},
        ReadCase{"Comment", "[App]\n;ID=1\n  ; Name=x", "App", "ID", std::nullopt},
        ReadCase{"CommentNotInsideValue", "[App]\nName=a;b", "App", "Name", "a;b"},
        ReadCase{"KeyAboveFirstSectionIgnored", "ID=1\n[App]\nName=x", "App", "ID", std::nullopt},
        ReadCase{"OtherSectionNotRead", "[Other]\nID=1\n[App]", "App", "ID", std::nullopt},
        ReadCase{"RepeatedSectionActsAsOne", "[App]\nID=1\n[Other]\nID=2\n[APP]\nName=n", "App",
                 "Name", "n"},
        ReadCase{"RepeatedSectionKeepsFirstPart", "[App]\nID=1\n[Other]\n[App]\nName=n", "App",
                 "ID", "1"},
        ReadCase{"DuplicateKeyFirstWins", "[App]\nID=1\nid=2", "App", "ID", "1"},
        ReadCase{"BracketNotClosedIsKey", "[App]\n[Other\nID=1", "App", "ID", "1"},
        ReadCase{"EmptySectionName", "[]\nID=1", "", "ID", "1"},
        ReadCase{"UnicodeValue", "[App]\nName=\xE5\x90\x8D\xE5\xAD\x97", "App", "Name",
                 "\xE5\x90\x8D\xE5\xAD\x97"}),
    [](const auto& info) { return std::string(info.param.name); });

// The default passed to ReadInteger is 800, so 800 in this field means the text was refused.
struct IntegerCase {
  const char* value;
  std::int32_t expected;  // the default is 800
};

class ReadIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ReadIntegerTest, ConvertsOrFallsBack) {
  const TMemIniFile ini = Load("[App]\nWidth=" + std::string(GetParam().value));
  EXPECT_EQ(ini.ReadInteger("App", "Width", 800), GetParam().expected)
      << "value: " << GetParam().value;
}

// Decimal is accepted with a sign. Hex is accepted with 0x, 0X or '$', and a minus sign is allowed
// only before '$'. Hex up to 32 bits wraps into the signed range, so 0xFFFFFFFF gives -1, while
// decimal 2147483648 overflows and gives the default. Trailing text, inner blanks, fractions, a
// second prefix and a full-width digit all give the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIntegerTest,
    testing::Values(IntegerCase{"1024", 1024}, IntegerCase{"0x400", 1024},
                    IntegerCase{"0X400", 1024}, IntegerCase{"$400", 1024}, IntegerCase{"$ff", 255},
                    IntegerCase{"-15", -15}, IntegerCase{"+15", 15}, IntegerCase{"007", 7},
                    IntegerCase{"-$10", -16}, IntegerCase{"2147483647", 2147483647},
                    IntegerCase{"-2147483648", INT32_MIN},
                    IntegerCase{"0xFF00001A", static_cast<std::int32_t>(0xFF00001Au)},
                    IntegerCase{"0xFFFFFFFF", -1}, IntegerCase{"2147483648", 800},
                    IntegerCase{"0x100000000", 800}, IntegerCase{"99999999999999999999", 800},
                    IntegerCase{"abc", 800}, IntegerCase{"", 800}, IntegerCase{"0x", 800},
                    IntegerCase{"$", 800}, IntegerCase{"-", 800}, IntegerCase{"12px", 800},
                    IntegerCase{"1 2", 800}, IntegerCase{"1.5", 800}, IntegerCase{"-0x10", 800},
                    IntegerCase{"0x0x1", 800}, IntegerCase{"\xEF\xBC\x91", 800}));

// A missing key in an existing section and a missing section both return the default unchanged,
// including a negative one.
TEST(ReadIntegerTest, AbsentKeyGivesDefault) {
  EXPECT_EQ(Load("[App]").ReadInteger("App", "Width", 800), 800);
  EXPECT_EQ(Load("").ReadInteger("App", "Width", -3), -3);
}

struct BoolCase {
  const char* value;
  bool def;
  bool expected;
};

class ReadBoolTest : public testing::TestWithParam<BoolCase> {};

// ReadBool converts the text as an integer: non-zero is true and zero is false. Text that is no
// integer, such as "true", "false" or "", gives the default, which is why "false" with default
// true reads as true.
TEST_P(ReadBoolTest, AnyNonZeroIntegerIsTrue) {
  const TMemIniFile ini = Load("[App]\nAllowInstances=" + std::string(GetParam().value));
  EXPECT_EQ(ini.ReadBool("App", "AllowInstances", GetParam().def), GetParam().expected)
      << "value: " << GetParam().value << " default: " << GetParam().def;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadBoolTest,
                         testing::Values(BoolCase{"1", false, true}, BoolCase{"0", true, false},
                                         BoolCase{"2", false, true}, BoolCase{"-1", false, true},
                                         BoolCase{"0x0", true, false},
                                         BoolCase{"true", false, false},
                                         BoolCase{"false", true, true}, BoolCase{"", false, false},
                                         BoolCase{"", true, true}));

// The same four settings must read identically from plain UTF-8, UTF-8 with a byte order mark,
// UTF-16 LE and UTF-16 BE.
TEST(MemIniFileTest, SameSettingsWithAndWithoutByteOrderMark) {
  const std::string text = "[App]\r\nID=app\r\nWidth=0x400\r\nAllowZoom=1\r\n";
  const std::vector<std::string> encodings = {text, "\xEF\xBB\xBF" + text,
                                              // The same text as UTF-16 LE and BE.
                                              [&] {
                                                std::string s = "\xFF\xFE";
                                                // The text is all ASCII, so each character is one
                                                // little-endian unit: the character byte, then a
                                                // zero byte.
                                                for (char c : text) s += std::string{c, '\0'};
                                                return s;
                                              }(),
                                              [&] {
                                                std::string s = "\xFE\xFF";
                                                // Big endian puts the zero byte first.
                                                for (char c : text) s += std::string{'\0', c};
                                                return s;
                                              }()};
  for (const std::string& bytes : encodings) {
    const TMemIniFile ini = Load(bytes);
    EXPECT_EQ(ini.ReadString("App", "ID", ""), "app");
    EXPECT_EQ(ini.ReadInteger("App", "Width", 800), 1024);
    EXPECT_TRUE(ini.ReadBool("App", "AllowZoom", false));
  }
}

// SetStrings discards all earlier sections instead of merging with them. The lookups afterwards
// use a different case ("other", "NAME") from the text they were loaded from.
TEST(MemIniFileTest, SetStringsReplacesEarlierContent) {
  TMemIniFile ini;
  ini.SetStrings({"[App]", "ID=old"});
  ini.SetStrings({"[Other]", "Name=new"});
  EXPECT_FALSE(ini.SectionExists("App"));
  EXPECT_EQ(ini.ReadString("App", "ID", "none"), "none");
  EXPECT_TRUE(ini.ValueExists("other", "NAME"));
}

}  // namespace
}  // namespace kru
