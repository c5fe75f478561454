// Number rules of the bridge, also under a locale whose decimal separator is
// a comma.

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bridge_fakes.h"
#include "shared/archive/zip_archive.h"
#include "shared/bridge/bridge_convert.h"
#include "shared/bridge/browser_external_module.h"

namespace kru::test {
namespace {

// Leading spaces and a sign are accepted, and $, 0x or X mark hexadecimal; hexadecimal is read as
// 32 bits, so $FFFFFFFF gives -1, while trailing spaces, fractions, 2147483648 and hexadecimal
// wider than 32 bits give no value.
TEST(BridgeConvert, StrToInt) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  const Case cases[] = {
      {"10001", true, 10001},
      {"  42", true, 42},
      {"-7", true, -7},
      {"+7", true, 7},
      {"$1F", true, 31},
      {"0x1f", true, 31},
      {"X10", true, 16},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"1.5", false, 0},
      {"12 ", false, 0},
      {"12a", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"$1FFFFFFFF", false, 0},
  };
  for (const auto& c : cases) {
    const auto v = BridgeStrToInt(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    // The value is compared only when both the parse and the expectation succeed, so a mismatched
    // has_value is reported once and never dereferenced.
    if (v && c.ok) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
}

// Reads the leading number and stops at the first character that cannot continue it: "800.5" gives
// 800, " -12px" gives -12, no digits give 0, and values beyond 32 bits clamp to INT32_MAX or
// INT32_MIN.
TEST(BridgeConvert, ValIntUsesTheLeadingDigits) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {{"800.5", 800},
                        {"abc", 0},
                        {"", 0},
                        {" -12px", -12},
                        {"1024", 1024},
                        {"$10", 16},
                        {"99999999999", INT32_MAX},
                        {"-99999999999", INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(BridgeValInt(c.text), c.value) << c.text;
}

// True and false are matched without case and any number counts as true unless it is zero: "-3"
// and "0.5" give true, "0.0" gives false, while "yes", "t" and "" give no value.
TEST(BridgeConvert, StrToBool) {
  struct Case {
    const char* text;
    int expected;  // -1: no value
  };
  const Case cases[] = {{"true", 1}, {"TRUE", 1}, {"False", 0}, {"0", 0}, {"-3", 1},
                        {"0.0", 0},  {"0.5", 1},  {"yes", -1},  {"", -1}, {"t", -1}};
  for (const auto& c : cases) {
    const auto v = BridgeStrToBool(c.text);
    EXPECT_EQ(v ? int(*v) : -1, c.expected) << c.text;
  }
}

// The separator is passed in; whole numbers drop the fraction and large or small magnitudes use E
// with an unpadded exponent, as in 1e-5 giving "1E-5".
TEST(BridgeConvert, FloatToStrGeneralFormat) {
  struct Case {
    double value;
    const char* sep;
    const char* text;
  };
  const Case cases[] = {{1.0, ".", "1"},     {1.25, ".", "1.25"}, {0.8, ".", "0.8"},
                        {1.5, ",", "1,5"},   {-2.5, ",", "-2,5"}, {1e20, ".", "1E20"},
                        {1e-5, ".", "1E-5"}, {0.0, ".", "0"},     {123456.75, ",", "123456,75"}};
  for (const auto& c : cases) EXPECT_EQ(BridgeFloatToStr(c.value, c.sep), c.text) << c.text;
}

// Builds a German locale into a private folder (no root needed) and selects
// it through the environment, as a user's session would.
class GermanLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the process id so parallel test processes do not share a locale
    // folder.
    dir = std::filesystem::temp_directory_path() / ("kru-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string cmd =
        "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // Without localedef or its source data the test is skipped rather than failed.
    if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(dir / "de_DE.UTF-8")) {
      GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
    }
    setenv("LOCPATH", dir.string().c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    // An empty name makes setlocale read LC_ALL from the environment, so the process now formats
    // numbers with a comma.
    ASSERT_NE(setlocale(LC_ALL, ""), nullptr);  // what the toolkit does at start-up
  }
  void TearDown() override {
    // The C locale is restored before the variables go, so later tests in the same process are not
    // affected.
    setlocale(LC_ALL, "C");
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

TEST_F(GermanLocale, ZoomIsWrittenWithACommaAndEverythingElseStaysLocaleFree) {
  EXPECT_EQ(UserDecimalSeparator(), ",");
  TZipArchive archive;
  TFakeWindow window;
  TFakeBrowser browser;
  TBrowserExternalModule module;
  module.SetMainForm(&window);
  module.SetBrowserForm(&browser);
  module.SetExeZip(&archive);
  auto call = [&](const std::string& json) {
    browser.posted.clear();
    module.WebMessageReceived("file:///", "", json);
    return browser.posted.empty() ? std::string() : browser.posted[0];
  };
  EXPECT_EQ(call(R"({"id":60008,"uuid":"u","data":{"factor":1.5}})"),
            TBrowserExternalModule::FormatReply("u", "true", true));
  EXPECT_DOUBLE_EQ(browser.zoom, 1.5);
  EXPECT_EQ(call(R"({"id":60007,"uuid":"u","data":{}})"),
            TBrowserExternalModule::FormatReply("u", "\"1,5\"", true));
  // A refused factor replies false and still resets the zoom to 1.0, as the next check shows.
  EXPECT_EQ(call(R"({"id":60008,"uuid":"u","data":{"factor":"1,5"}})"),
            TBrowserExternalModule::FormatReply("u", "false", true));
  EXPECT_DOUBLE_EQ(browser.zoom, 1.0);
  EXPECT_EQ(call(R"({"id":60010,"uuid":"u","data":{"width":"1024.7","top":2.5e1}})"),
            TBrowserExternalModule::FormatReply("u", "true", true));
  EXPECT_EQ(window.bounds.Width, 1024);
  EXPECT_EQ(call(R"({"id":60009,"uuid":"u","data":{}})"),
            TBrowserExternalModule::FormatReply(
                "u", "{\"top\": 2, \"left\": 50, \"width\": 1024, \"height\": 600}", true));
  const auto parsed = ParseBridgeJson(R"({"f":0.25})");
  ASSERT_TRUE(parsed);
  // A number argument read as a string comes back as its JSON text, with a dot whatever the
  // locale.
  EXPECT_EQ(TBrowserExternalModule::GetStringArg(*parsed, "f"), "0.25");
  EXPECT_TRUE(
      TBrowserExternalModule::GetBooleanArg(*ParseBridgeJson(R"({"b":"0.5"})"), "b", false));
}

}  // namespace
}  // namespace kru::test
