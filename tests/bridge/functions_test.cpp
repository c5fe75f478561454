// Application and window functions against a recorded window and browser.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge_fakes.h"
#include "shared/archive/zip_archive.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/settings/mem_ini_file.h"

namespace kru::test {
namespace {

// Wires the module to fake window and browser, an empty archive and an in-memory ini;
// OnShowMessage fails the test, so any notice shown counts as an error.
class BridgeFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module.SetMainForm(&window);
    module.SetBrowserForm(&browser);
    module.SetExeZip(&archive);
    module.SetProjectINI(&ini);
    module.OnShowMessage = [](const std::string&) { FAIL() << "no notice expected"; };
  }

  // Calls the function and returns its reply, "" when there was none.
  std::string Call(int id, const std::string& data = "{}") {
    browser.posted.clear();
    module.WebMessageReceived(
        "file:///index.html", "",
        "{\"id\":" + std::to_string(id) + ",\"uuid\":\"u\",\"data\":" + data + "}");
    // At most one reply is expected per message; a second would mean the dispatcher answered
    // twice.
    EXPECT_LE(browser.posted.size(), 1u);
    return browser.posted.empty() ? "" : browser.posted[0];
  }
  static std::string Ok(const std::string& result) {
    return TBrowserExternalModule::FormatReply("u", result, true);
  }

  TZipArchive archive;
  TMemIniFile ini;
  TFakeWindow window;
  TFakeBrowser browser;
  TBrowserExternalModule module;
};

// Entering full screen from maximized removes the border and then sets the state, and a second
// enter changes nothing; leaving sets the normal state first and then the border read from
// WindowBorder, so the log ends "state0", "border3", and a second leave logs nothing.
TEST_F(BridgeFunctionsTest, FullScreenEntersOnceAndLeavesWithTheConfiguredBorder) {
  ini.SetStrings({"[App]", "WindowBorder=3"});
  window.state = TBridgeWindowState::Maximized;
  EXPECT_EQ(Call(50002), Ok("false"));
  EXPECT_EQ(Call(50003), "");
  EXPECT_EQ(Call(50003), "");
  EXPECT_TRUE(module.InFullscreen());
  EXPECT_EQ(Call(50002), Ok("true"));
  EXPECT_EQ(window.log, (std::vector<std::string>{"border0", "state2"}));
  EXPECT_EQ(Call(50004), "");
  EXPECT_EQ(Call(50004), "");
  EXPECT_EQ(window.log, (std::vector<std::string>{"border0", "state2", "state0", "border3"}));
  EXPECT_EQ(Call(50002), Ok("false"));
}

// A missing, out-of-range or non-numeric WindowBorder falls back to Sizeable; 0 and 5 map to None
// and SizeToolWindow.
TEST_F(BridgeFunctionsTest, LeavingFullScreenFallsBackToSizeable) {
  struct Case {
    std::vector<std::string> ini;
    TBridgeBorder expected;
  };
  const Case cases[] = {
      {{}, TBridgeBorder::Sizeable},
      {{"[App]", "WindowBorder=0"}, TBridgeBorder::None},
      {{"[App]", "WindowBorder=5"}, TBridgeBorder::SizeToolWindow},
      {{"[App]", "WindowBorder=9"}, TBridgeBorder::Sizeable},
      {{"[App]", "WindowBorder=x"}, TBridgeBorder::Sizeable},
  };
  for (const auto& c : cases) {
    ini.SetStrings(c.ini);
    // Forces the leave path for each case without entering full screen first.
    module.SetInFullscreen(true);
    Call(50004);
    EXPECT_EQ(window.border, c.expected);
  }
}

// Close never replies, and with no handler set the call still returns quietly without a reply.
TEST_F(BridgeFunctionsTest, CloseRaisesTheRequestWithoutReply) {
  int requests = 0;
  module.OnAppCloseRequest = [&](TBrowserExternalModule& sender) {
    EXPECT_EQ(&sender, &module);
    ++requests;
  };
  EXPECT_EQ(Call(50001), "");
  EXPECT_EQ(requests, 1);
  module.OnAppCloseRequest = nullptr;
  EXPECT_EQ(Call(50001), "");
}

// The handler destroys the module inside its own WebMessageReceived; the test expects no reply to
// be posted afterwards.
TEST(BridgeClose, TheCloseHandlerMayDestroyTheModule) {
  TFakeBrowser browser;
  auto module = std::make_unique<TBrowserExternalModule>();
  module->SetBrowserForm(&browser);
  module->OnAppCloseRequest = [&](TBrowserExternalModule&) { module.reset(); };
  module->WebMessageReceived("file:///", "", R"({"id":50001,"uuid":"u","data":{}})");
  EXPECT_EQ(module, nullptr);
  EXPECT_TRUE(browser.posted.empty());
}

TEST_F(BridgeFunctionsTest, GetArgsListsTheExecutableAndTheArguments) {
  TFakeCommandLine commandLine;
  commandLine.arguments = {"/opt/app/My App", "one", "two words", "q\"\\\xc3\xa9"};
  module.Provide<IBridgeCommandLine>(&commandLine);
  EXPECT_EQ(Call(50005),
            Ok("[\"\\/opt\\/app\\/My App\",\"one\",\"two words\",\"q\\\"\\\\\\u00E9\"]"));
  module.Provide<IBridgeCommandLine>(nullptr);
  // With the provider cleared the module falls back to the process's own command line, which
  // contains the test binary's name.
  const std::string own = Call(50005);
  EXPECT_NE(own.find("bridge_tests"), std::string::npos) << own;
}

TEST_F(BridgeFunctionsTest, Navigate) {
  EXPECT_EQ(Call(50006, "{}"), TBrowserExternalModule::FormatReply("u", "\"Missing url\"", false));
  EXPECT_EQ(Call(50006, R"({"url":""})"),
            TBrowserExternalModule::FormatReply("u", "\"Missing url\"", false));
  EXPECT_TRUE(browser.navigated.empty());
  EXPECT_EQ(Call(50006, R"({"url":"file:///b.html"})"), Ok("true"));
  EXPECT_EQ(browser.navigated, std::vector<std::string>{"file:///b.html"});
  // URLs up to 2 MiB, as browsers take them; a longer one is refused.
  const std::string longest = "file:///b.html?" + std::string(2 * 1024 * 1024 - 15, 'q');
  EXPECT_EQ(Call(50006, R"({"url":")" + longest + "\"}"), Ok("true"));
  EXPECT_EQ(Call(50006, R"({"url":")" + longest + "q\"}"),
            TBrowserExternalModule::FormatReply("u", "\"Url too long\"", false));
  // Only the two accepted URLs reached the browser.
  EXPECT_EQ(browser.navigated.size(), 2u);
}

// Only the exact lowercase "ontop" sets the window on top; "OnTop", a missing style or an unknown
// one clear it, and every call replies true.
TEST_F(BridgeFunctionsTest, Style) {
  struct Case {
    const char* data;
    bool onTop;
  };
  const Case cases[] = {{R"({"style":"ontop"})", true}, {R"({"style":"OnTop"})", false},
                        {R"({"style":"ontop"})", true}, {"{}", false},
                        {R"({"style":"ontop"})", true}, {R"({"style":"weird"})", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Call(60002, c.data), Ok("true"));
    EXPECT_EQ(window.onTop, c.onTop) << c.data;
    EXPECT_EQ(Call(60001), Ok(c.onTop ? "\"ontop\"" : "\"normal\""));
  }
}

// A missing state gives normal, but the unrecognised "Minimized" leaves the previous maximized
// state in place; without a tray icon the window is never hidden, so the log holds only state
// entries.
TEST_F(BridgeFunctionsTest, StateWithoutTrayIcon) {
  struct Case {
    const char* data;
    TBridgeWindowState state;
    const char* name;
  };
  const Case cases[] = {
      {R"({"state":"maximized"})", TBridgeWindowState::Maximized, "\"maximized\""},
      {R"({"state":"Minimized"})", TBridgeWindowState::Maximized, "\"maximized\""},
      {R"({"state":"minimized"})", TBridgeWindowState::Minimized, "\"minimized\""},
      {"{}", TBridgeWindowState::Normal, "\"normal\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call(60004, c.data), Ok("true"));
    EXPECT_EQ(window.state, c.state) << c.data;
    EXPECT_EQ(Call(60003), Ok(c.name));
  }
  EXPECT_TRUE(window.visible);
  for (const auto& entry : window.log) EXPECT_EQ(entry.rfind("state", 0), 0u) << entry;
}

// With a visible tray icon, minimizing also hides the window, and restoring to normal shows it and
// brings it to front, in that order.
TEST_F(BridgeFunctionsTest, StateWithTrayIconHidesAndShows) {
  TFakeTrayIcon trayIcon;
  module.Provide<IBridgeTrayIcon>(&trayIcon);
  Call(60004, R"({"state":"minimized"})");
  EXPECT_FALSE(window.visible);
  EXPECT_EQ(window.log, (std::vector<std::string>{"state1", "hide"}));
  window.log.clear();
  Call(60004, R"({"state":"normal"})");
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.log, (std::vector<std::string>{"state0", "show", "front"}));
}

// Titles with quotes, a backslash, a four-byte UTF-8 character and an empty title must read back
// unchanged from the reply; a missing title sets an empty caption.
TEST_F(BridgeFunctionsTest, Title) {
  const char* titles[] = {"plain", "with \"quote\" and \\ backslash",
                          "\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80", ""};
  for (const char* t : titles) {
    window.caption = t;
    const std::string reply = Call(60005);
    const auto parsed = ParseBridgeJson(reply);
    ASSERT_TRUE(parsed) << reply;
    EXPECT_EQ(TBrowserExternalModule::GetStringArg(*parsed, "result"), t);
  }
  EXPECT_EQ(Call(60006, R"({"title":"New \"one\""})"), Ok("true"));
  EXPECT_EQ(window.caption, "New \"one\"");
  EXPECT_EQ(Call(60006, "{}"), Ok("true"));
  EXPECT_EQ(window.caption, "");
}

// The zoom is set to 3.0 before each case, so a resulting 1.0 shows that a refused factor (comma,
// text, missing, inf, 1e400 overflow or a boolean) resets the zoom while replying false; numbers
// and numeric strings with spaces are accepted.
TEST_F(BridgeFunctionsTest, SetZoom) {
  struct Case {
    const char* data;
    const char* reply;
    double zoom;
  };
  const Case cases[] = {
      {R"({"factor":1.5})", "true", 1.5},
      {R"({"factor":"1.5"})", "true", 1.5},
      {R"({"factor":"1,5"})", "false", 1.0},
      {R"({"factor":2})", "true", 2.0},
      {R"({"factor":"abc"})", "false", 1.0},
      {R"({"factor":" 0.75 "})", "true", 0.75},
      {"{}", "false", 1.0},
      {R"({"factor":"inf"})", "false", 1.0},
      {R"({"factor":"1e400"})", "false", 1.0},
      {R"({"factor":true})", "false", 1.0},
  };
  for (const auto& c : cases) {
    browser.zoom = 3.0;
    EXPECT_EQ(Call(60008, c.data), Ok(c.reply)) << c.data;
    EXPECT_DOUBLE_EQ(browser.zoom, c.zoom) << c.data;
  }
}

// The factor is returned as a JSON string in the C locale with at most 15 significant digits, so
// 1/3 gives "0.333333333333333".
TEST_F(BridgeFunctionsTest, GetZoomInTheCLocale) {
  struct Case {
    double zoom;
    const char* text;
  };
  const Case cases[] = {
      {1.0, "\"1\""}, {1.25, "\"1.25\""}, {0.8, "\"0.8\""}, {1.0 / 3, "\"0.333333333333333\""}};
  for (const auto& c : cases) {
    browser.zoom = c.zoom;
    EXPECT_EQ(Call(60007), Ok(c.text));
  }
}

// Each key that is present replaces its edge by leading-digit reading ("800.5" gives 800, "x"
// gives 0, " 300px" gives 300), and absent keys keep their current value; the reply is true in
// every case.
TEST_F(BridgeFunctionsTest, Size) {
  EXPECT_EQ(Call(60009), Ok("{\"top\": 60, \"left\": 50, \"width\": 800, \"height\": 600}"));
  struct Case {
    const char* data;
    TBridgeBounds expected;
  };
  const Case cases[] = {
      {R"({"width":1024})", {50, 60, 1024, 600}},
      {R"({"top":"10","left":20,"width":"800.5","height":"x"})", {20, 10, 800, 0}},
      {R"({"top":-5,"height":" 300px"})", {50, -5, 800, 300}},
      {"{}", {50, 60, 800, 600}},
  };
  for (const auto& c : cases) {
    window.bounds = {50, 60, 800, 600};
    EXPECT_EQ(Call(60010, c.data), Ok("true"));
    EXPECT_EQ(window.bounds.Left, c.expected.Left) << c.data;
    EXPECT_EQ(window.bounds.Top, c.expected.Top) << c.data;
    EXPECT_EQ(window.bounds.Width, c.expected.Width) << c.data;
    EXPECT_EQ(window.bounds.Height, c.expected.Height) << c.data;
  }
}

// setBorder never replies, and names must match exactly in lowercase.
TEST_F(BridgeFunctionsTest, Border) {
  struct Case {
    const char* name;
    TBridgeBorder border;
  };
  const Case cases[] = {
      {"none", TBridgeBorder::None},
      {"single", TBridgeBorder::Single},
      {"sizeable", TBridgeBorder::Sizeable},
      {"dialog", TBridgeBorder::Dialog},
      {"toolwindow", TBridgeBorder::ToolWindow},
      {"sizetoolwindow", TBridgeBorder::SizeToolWindow},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call(60012, std::string("{\"border\":\"") + c.name + "\"}"), "");
    EXPECT_EQ(window.border, c.border);
    EXPECT_EQ(Call(60011), Ok(std::string("\"") + c.name + "\""));
  }
  // The unrecognised "None" leaves the previous border, SizeToolWindow from the last case, while a
  // missing border resets to Sizeable.
  Call(60012, R"({"border":"None"})");
  EXPECT_EQ(window.border, TBridgeBorder::SizeToolWindow);
  Call(60012, "{}");
  EXPECT_EQ(window.border, TBridgeBorder::Sizeable);
}

// With no main window the call still replies, marked unsuccessful, instead of failing inside the
// module.
TEST_F(BridgeFunctionsTest, NoMainWindowIsAFailureNotACrash) {
  module.SetMainForm(nullptr);
  const std::string reply = Call(60005);
  EXPECT_NE(reply.find("\"success\": false"), std::string::npos) << reply;
}

}  // namespace
}  // namespace kru::test
