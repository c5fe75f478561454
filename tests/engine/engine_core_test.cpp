#include "platform/engine/engine_core.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "platform/ui/gdk_virtual_keys.h"

namespace kru::engine {
namespace {

TEST(UriMapping, FileUrisAndAppUrisMapBothWays) {
  struct Case {
    const char* publicUri;
    const char* engineUri;
  };
  // Every pair must map both ways; percent escapes, the query and the letter case of the path pass
  // through unchanged.
  const Case cases[] = {
      {"file:///index.html", "kru-app://app/index.html"},
      {"file:///css/site%20main.css?v=3", "kru-app://app/css/site%20main.css?v=3"},
      {"file:///C:/data/pic.png", "kru-app://app/C:/data/pic.png"},
      {"file:///", "kru-app://app/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.publicUri);
    EXPECT_EQ(ToEngineUri(c.publicUri), c.engineUri);
    EXPECT_EQ(ToPublicUri(c.engineUri), c.publicUri);
    EXPECT_TRUE(IsAppUri(c.publicUri));
    EXPECT_TRUE(IsAppUri(c.engineUri));
  }
  EXPECT_EQ(ToEngineUri("FILE:///Index.html"), "kru-app://app/Index.html");
  EXPECT_EQ(ToPublicUri("kru-app://app"), "file:///");
  // A file URI with a host, or a kru-app URI with any host other than "app", is not an application
  // address and comes back unchanged.
  for (const char* other : {"https://example.com/", "about:blank", "data:text/html,x",
                            "kru-app://other/x", "file://host/share/x"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(ToEngineUri(other), other);
    EXPECT_EQ(ToPublicUri(other), other);
    EXPECT_FALSE(IsAppUri(other));
  }
}

TEST(Filters, WildcardsAndContexts) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  // The pattern must cover the whole text, so "a*b*c" fails on "aXbYcd" because of the trailing
  // "d"; an empty pattern matches only empty text.
  const Case cases[] = {
      {"*", "file:///anything/at/all", true},
      {"file:///*", "file:///a/b.css", true},
      {"file:///*.css", "file:///a/b.css", true},
      {"file:///*.css", "file:///a/b.js", false},
      {"FILE:///*", "file:///x", true},
      {"file:///a*b*c", "file:///aXbYc", true},
      {"file:///a*b*c", "file:///aXbYcd", false},
      {"https://*", "file:///x", false},
      {"", "", true},
      {"", "x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match) << c.pattern << " " << c.text;

  // A filter matches only when both its pattern and its context fit; an empty list matches
  // nothing, and the All context matches any request type.
  const std::vector<ResourceFilter> filters = {{"file:///img/*", WebResourceContext::Image}};
  EXPECT_TRUE(FiltersMatch(filters, "file:///img/a.png", WebResourceContext::Image));
  EXPECT_FALSE(FiltersMatch(filters, "file:///img/a.png", WebResourceContext::Script));
  EXPECT_FALSE(FiltersMatch({}, "file:///x", WebResourceContext::Document));
  EXPECT_TRUE(
      FiltersMatch({{"*", WebResourceContext::All}}, "file:///x", WebResourceContext::Fetch));

  // The context is guessed from the extension, ignoring letter case and the query; a dot in a
  // folder name does not count as an extension, so "dir.v2/file" is Other.
  EXPECT_EQ(GuessResourceContext("kru-app://app/a/b.CSS?x=1"), WebResourceContext::Stylesheet);
  EXPECT_EQ(GuessResourceContext("kru-app://app/lib.mjs"), WebResourceContext::Script);
  EXPECT_EQ(GuessResourceContext("kru-app://app/f.woff2"), WebResourceContext::Font);
  EXPECT_EQ(GuessResourceContext("kru-app://app/dir.v2/file"), WebResourceContext::Other);
}

TEST(Headers, LinesAreSplitAndTrimmed) {
  // Lines end with "\r\n" or "\n"; a line with no colon or with an empty name is dropped, a name
  // with an empty value is kept, and spaces around both name and value are trimmed.
  const auto h = ParseHeaderLines(
      "Content-Type: text/css; charset=utf-8\r\nX-Empty:\r\nno colon\n: nameless\n"
      "  Cache-Control :  no-cache  ");
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0], (std::pair<std::string, std::string>{"Content-Type", "text/css; charset=utf-8"}));
  EXPECT_EQ(h[1], (std::pair<std::string, std::string>{"X-Empty", ""}));
  EXPECT_EQ(h[2], (std::pair<std::string, std::string>{"Cache-Control", "no-cache"}));
  EXPECT_TRUE(ParseHeaderLines("").empty());
  EXPECT_TRUE(HeaderNameEquals("content-TYPE", "Content-Type"));
  EXPECT_FALSE(HeaderNameEquals("Content-Typ", "Content-Type"));
}

TEST(Versions, NumericComparison) {
  struct Case {
    const char* a;
    const char* b;
    std::optional<int> result;
  };
  const Case cases[] = {
      {"2.50.6", "2.50.6", 0},   {"2.9", "2.10", -1},       {"10.0", "9.99", 1},
      {" 1.2 ", "1.2.0.0", 0},   {"1", "", std::nullopt},   {"1.x", "1", std::nullopt},
      {"1.", "1", std::nullopt}, {"-1", "1", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(BrowserArgs, OnlyFlagsWithAnEquivalentAct) {
  struct Case {
    const char* args;
    bool security, autoplay, logging;
  };
  // Only exact flags count: surrounding quotes are stripped, unknown flags are ignored, a longer
  // flag sharing the prefix does not match, and with both logging flags present logging stays off.
  const Case cases[] = {
      {"", false, false, false},
      {"--disable-logging --disable-web-security --disable-features=RendererCodeIntegrity "
       "--enable-features=msSpeechRecognition --autoplay-policy=no-user-gesture-required",
       true, true, false},
      {"--enable-logging --v=1", false, false, true},
      {"--enable-logging --disable-logging", false, false, false},
      {"\"--disable-web-security\"  --unknown", true, false, false},
      {"--disable-web-security-not", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto a = ParseBrowserArguments(c.args);
    EXPECT_EQ(a.disableWebSecurity, c.security);
    EXPECT_EQ(a.autoplayWithoutGesture, c.autoplay);
    EXPECT_EQ(a.logging, c.logging);
  }
}

TEST(Keys, VirtualKeysAndKeyData) {
  struct Case {
    unsigned keyval;
    std::uint32_t vk;
  };
  // Letters map to their upper-case character code in either case, both Tab keyvals give the same
  // code, and a key with no mapping, such as é, gives 0.
  const Case cases[] = {
      {GDK_KEY_a, 'A'},       {GDK_KEY_K, 'K'},          {GDK_KEY_7, '7'},
      {GDK_KEY_F1, 0x70},     {GDK_KEY_F12, 0x7B},       {GDK_KEY_Return, 0x0D},
      {GDK_KEY_Escape, 0x1B}, {GDK_KEY_Left, 0x25},      {GDK_KEY_Delete, 0x2E},
      {GDK_KEY_KP_5, 0x65},   {GDK_KEY_Control_R, 0x11}, {GDK_KEY_plus, 0xBB},
      {GDK_KEY_minus, 0xBD},  {GDK_KEY_Tab, 0x09},       {GDK_KEY_ISO_Left_Tab, 0x09},
      {GDK_KEY_eacute, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VirtualKeyFromKeyval(c.keyval), c.vk) << std::hex << c.keyval;

  // The expected values put the scan code in bits 16 to 23 and a count of 1 in the low word; the
  // second flag adds bit 24, the third bit 29 and the fourth bits 30 and 31, e.g. 0x4B with the
  // second and fourth flags gives 0xC14B0001.
  EXPECT_EQ(KeyLParam(0x1E, false, false, false), 0x001E0001);
  EXPECT_EQ(static_cast<std::uint32_t>(KeyLParam(0x4B, true, false, true)), 0xC14B0001u);
  EXPECT_EQ(KeyLParam(0x3E, false, true, false), 0x203E0001);
  EXPECT_TRUE(IsExtendedKey(GDK_KEY_Left));
  EXPECT_FALSE(IsExtendedKey(GDK_KEY_a));

  // With the second argument true, a letter counts as an accelerator; function and arrow keys
  // count on their own, while plain letters, Return and keypad digits do not.
  EXPECT_TRUE(IsAcceleratorKey(GDK_KEY_k, true, false));
  EXPECT_TRUE(IsAcceleratorKey(GDK_KEY_F5, false, false));
  EXPECT_TRUE(IsAcceleratorKey(GDK_KEY_Left, false, false));
  EXPECT_FALSE(IsAcceleratorKey(GDK_KEY_a, false, false));
  EXPECT_FALSE(IsAcceleratorKey(GDK_KEY_Return, false, false));
  EXPECT_FALSE(IsAcceleratorKey(GDK_KEY_KP_5, false, false));
}

TEST(Keys, VirtualKeysBackToKeyvalsForShortcuts) {
  struct Case {
    std::uint32_t vk;
    unsigned keyval;
  };
  // Letter codes come back as lower-case keyvals, and codes with no keyval, such as 0x10 and 0x88,
  // give 0.
  const Case cases[] = {
      {'A', GDK_KEY_a},
      {'Z', GDK_KEY_z},
      {'0', GDK_KEY_0},
      {0x70, GDK_KEY_F1},
      {0x87, GDK_KEY_F24},
      {0x0D, GDK_KEY_Return},
      {0x2E, GDK_KEY_Delete},
      {0x6B, GDK_KEY_KP_Add},
      {0xBB, GDK_KEY_plus},
      {0xBD, GDK_KEY_minus},
      {0x10, 0},
      {0x88, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyvalFromVirtualKey(c.vk), c.keyval) << c.vk;
  // For these keys, converting to a virtual-key code and back returns the original keyval.
  for (unsigned keyval : {unsigned{GDK_KEY_q}, unsigned{GDK_KEY_7}, unsigned{GDK_KEY_F5},
                          unsigned{GDK_KEY_Escape}, unsigned{GDK_KEY_Left}})
    EXPECT_EQ(KeyvalFromVirtualKey(VirtualKeyFromKeyval(keyval)), keyval) << keyval;
}

TEST(Zoom, StepsUpDownAndReset) {
  // Zoom moves along fixed steps, 1.0 to 1.1 to 1.25 upwards and 1.0 to 0.9 downwards; from a
  // value between steps such as 1.17 it goes to the nearest step below, 1.1.
  EXPECT_DOUBLE_EQ(NextZoomStep(1.0, +1), 1.1);
  EXPECT_DOUBLE_EQ(NextZoomStep(1.1, +1), 1.25);
  EXPECT_DOUBLE_EQ(NextZoomStep(1.0, -1), 0.9);
  EXPECT_DOUBLE_EQ(NextZoomStep(1.17, -1), 1.1);
  // The ends stay put at 5.0 and 0.25, and a direction of 0 resets the zoom to 1.0.
  EXPECT_DOUBLE_EQ(NextZoomStep(5.0, +1), 5.0);
  EXPECT_DOUBLE_EQ(NextZoomStep(0.25, -1), 0.25);
  EXPECT_DOUBLE_EQ(NextZoomStep(3.3, 0), 1.0);
}

}  // namespace
}  // namespace kru::engine
