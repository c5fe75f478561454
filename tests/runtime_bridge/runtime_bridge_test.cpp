// The page bridge as a person meets it: a fixture application packed with kestrune around
// the real runtime and engine, started in a real window. Its page (app/harness.js) calls
// window.kru step by step and puts each step's result into the document title, which the
// window caption follows (App/DynamicAppTitle=1); the test reads the caption and what the
// window manager says about the window, then clicks into the page and presses n for the
// next step. Runs inside its own display (tests/support/with_display.sh).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/packed_app.h"
#include "support/text.h"
#include "support/windows.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace test;

constexpr char kAppID[] = "kru.test.bridge";
constexpr char kAppName[] = "Bridge Test";

// What the window manager says about the main window.
struct TWindowFacts {
  TGeometry Client;         // the window itself, frame excluded
  std::vector<int> Frame;   // left, right, top, bottom
  std::string State, Type;  // _NET_WM_STATE, _NET_WM_WINDOW_TYPE

  int OuterLeft() const { return Client.X - Frame[0]; }
  int OuterTop() const { return Client.Y - Frame[2]; }
  int OuterWidth() const { return Client.Width + Frame[0] + Frame[1]; }
  int OuterHeight() const { return Client.Height + Frame[2] + Frame[3]; }
  bool Framed() const { return Frame[2] > 0; }
  bool Maximized() const {
    return Has(State, "_NET_WM_STATE_MAXIMIZED_VERT") && Has(State, "_NET_WM_STATE_MAXIMIZED_HORZ");
  }
  bool Above() const { return Has(State, "_NET_WM_STATE_ABOVE"); }
  bool Hidden() const { return Has(State, "_NET_WM_STATE_HIDDEN"); }
};

std::ostream& operator<<(std::ostream& out, const TWindowFacts& f) {
  return out << "window at " << f.Client.X << "," << f.Client.Y << " size " << f.Client.Width << "x"
             << f.Client.Height << " frame " << f.Frame[0] << "," << f.Frame[1] << "," << f.Frame[2]
             << "," << f.Frame[3] << "\n"
             << f.State << f.Type;
}

// One started application and its main window.
class TRunningApp {
 public:
  explicit TRunningApp(std::unique_ptr<TProcess> process) : process_(std::move(process)) {}

  TProcess& Process() { return *process_; }

  // The main window. Changing the border makes a new native window, so the window is looked
  // up again by its process whenever the one known before is gone.
  std::string Window() {
    if (!window_.empty() && !WindowName(window_).empty()) return window_;
    const auto ids = FindWindows(".*", process_->Pid());
    window_ = ids.empty() ? "" : ids.front();
    return window_;
  }

  std::string Caption() {
    const std::string w = Window();
    return w.empty() ? "" : WindowName(w);
  }

  // Polls until the caption is `caption`.
  bool WaitCaption(const std::string& caption, double seconds = 30) {
    return WaitUntil([&] { return Caption() == caption; }, seconds);
  }

  // Polls until the page has reported step `step`, and returns its result.
  json WaitStep(int step, double seconds = 60) {
    const std::string prefix = "kru-test " + std::to_string(step) + " ";
    std::string caption;
    WaitUntil(
        [&] {
          caption = Caption();
          return caption.rfind(prefix, 0) == 0 || !process_->Running();
        },
        seconds);
    if (caption.rfind(prefix, 0) != 0) {
      ADD_FAILURE() << "the page did not report step " << step << "; caption: " << caption
                    << (process_->Running() ? "" : "; the application has ended");
      return json();
    }
    return json::parse(caption.substr(prefix.size()), nullptr, false);
  }

  // Polls until step `step` reports `expected` (the step may report an older value first),
  // and returns what it last reported.
  json WaitStepResult(int step, const json& expected, double seconds = 60) {
    const std::string prefix = "kru-test " + std::to_string(step) + " ";
    json last;
    WaitUntil(
        [&] {
          const std::string caption = Caption();
          if (caption.rfind(prefix, 0) == 0)
            last = json::parse(caption.substr(prefix.size()), nullptr, false);
          return last == expected || !process_->Running();
        },
        seconds);
    return last;
  }

  // Brings the window to the front (back from minimized, too) and waits until it is
  // mapped and active.
  bool Activate() {
    const std::string w = Window();
    return !w.empty() && WaitUntil(
                             [&] {
                               Capture({"xdotool", "windowactivate", "--sync", w});
                               // The window manager can name the window active before the
                               // X server has moved the keyboard focus to it.
                               // It also focuses a window it restores before it takes
                               // the window's hidden state off; a person's key comes after.
                               return Has(Capture({"xwininfo", "-id", w}), "IsViewable") &&
                                      Trimmed(Capture({"xdotool", "getactivewindow"})) == w &&
                                      HasKeyboardFocus(w) &&
                                      !Has(Prop(w, "_NET_WM_STATE"), "_NET_WM_STATE_HIDDEN");
                             },
                             15);
  }

  // Clicks into the page, as a person does before typing, and presses a key.
  void Press(const std::string& key) {
    const std::string w = Window();
    ASSERT_FALSE(w.empty()) << "no window to press " << key << " in";
    // A minimized window comes back first; the click must land on the mapped window.
    EXPECT_TRUE(Activate()) << "the window did not become active to receive " << key;
    // The pointer comes onto the page from outside, as a person's hand brings it.
    Capture({"xdotool", "mousemove", "--sync", "0", "0"});
    Capture({"xdotool", "mousemove", "--window", w, "40", "60", "click", "1"});
    Capture({"xdotool", "key", key});
  }

  // Presses n and returns the result of the step that follows. Right after the window came
  // back from minimized or was made anew for another border, the engine can miss the first
  // click and key, so the press is repeated until the page moves on.
  json Next(int step) {
    const std::string prefix = "kru-test " + std::to_string(step) + " ";
    for (int attempt = 0; attempt < 4; ++attempt) {
      Press("n");
      if (WaitUntil([&] { return Caption().rfind(prefix, 0) == 0; }, 8)) break;
      std::cerr << "step " << step << ": press " << attempt + 1 << " did not land\n";
    }
    return WaitStep(step, 5);
  }

  TWindowFacts Facts() {
    const std::string w = Window();
    return {Geometry(w), FrameExtents(w), Prop(w, "_NET_WM_STATE"), Prop(w, "_NET_WM_WINDOW_TYPE")};
  }

  // Polls until what the window manager reports satisfies `holds`; the last facts are kept
  // for the failure message.
  template <typename Check>
  bool WaitFacts(Check holds, TWindowFacts& facts, double seconds = 10) {
    return WaitUntil(
        [&] {
          if (Window().empty()) return false;
          facts = Facts();
          return holds(facts);
        },
        seconds);
  }

 private:
  std::unique_ptr<TProcess> process_;
  std::string window_;
};

class RuntimeBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "home");
    env_ = HomeEnvironment(dir_ / "home");
    env_["UNSET:LC_NUMERIC"] = "";
  }

  void TearDown() override {
    apps_.clear();  // kills whatever is still running
  }

  // Packs the fixture application with the given scenario and extra kru.ini lines.
  fs::path Pack(const std::string& scenario, const std::string& settings = "") {
    const fs::path exe = dir_ / ("BridgeApp-" + scenario);
    const TRunResult packed =
        PackApp({std::string("[App]\r\nID=") + kAppID + "\r\nName=" + kAppName +
                     "\r\nDirName=site\r\nDynamicAppTitle=1\r\n" + settings,
                 KRU_FIXTURE_APP_DIR,
                 {{"site/scenario.js", "window.KRU_SCENARIO = \"" + scenario + "\";\n"}}},
                exe);
    EXPECT_EQ(packed.ExitCode, 0) << packed.Output;
    return exe;
  }

  // Starts a packed application and waits for its window.
  TRunningApp& Start(const fs::path& exe, const std::vector<std::string>& args = {},
                     const std::map<std::string, std::string>& env = {}) {
    auto all = env_;
    for (const auto& [key, value] : env) all[key] = value;
    apps_.push_back(std::make_unique<TRunningApp>(StartApp(exe, all, args)));
    TRunningApp& app = *apps_.back();
    WaitUntil([&] { return !app.Window().empty() || !app.Process().Running(); }, 90);
    EXPECT_FALSE(app.Window().empty()) << "the application showed no window";
    return app;
  }

  TTempDir dir_{"kru-runtime-bridge"};
  std::map<std::string, std::string> env_;
  std::vector<std::unique_ptr<TRunningApp>> apps_;
};

TEST_F(RuntimeBridge, PageCallsEveryApplicationAndWindowFunction) {
  TRunningApp& app = Start(Pack("calls", "Width=640\r\nHeight=480\r\n"));
  TWindowFacts x;

  // What the page is told at the start matches the window on the screen.
  json r = app.WaitStep(0);
  ASSERT_FALSE(r.is_null());
  EXPECT_EQ(r["hello"], "2025.20");
  EXPECT_EQ(r["isRuntime"], true);
  EXPECT_EQ(r["inFullscreen"], false);
  EXPECT_EQ(r["style"], "normal");
  EXPECT_EQ(r["state"], "normal");
  EXPECT_EQ(r["border"], "sizeable");
  EXPECT_EQ(r["zoom"], "1");
  x = app.Facts();
  EXPECT_EQ(r["size"], (json{{"top", x.OuterTop()},
                             {"left", x.OuterLeft()},
                             {"width", x.OuterWidth()},
                             {"height", x.OuterHeight()}}))
      << x;
  EXPECT_EQ(x.Client.Width, 640);
  EXPECT_EQ(x.Client.Height, 480);

  // setSize moves and sizes the window's frame in one step; the page reads the new bounds at
  // once.
  r = app.Next(1);
  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r["set"], true);
  EXPECT_EQ(r["size"], (json{{"top", 80}, {"left", 100}, {"width", 700}, {"height", 500}}));
  EXPECT_TRUE(app.WaitFacts(
      [](const TWindowFacts& f) {
        return f.OuterLeft() == 100 && f.OuterTop() == 80 && f.OuterWidth() == 700 &&
               f.OuterHeight() == 500;
      },
      x))
      << x;

  // Only the width, given as "720.5": position and height stay.
  r = app.Next(2);
  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r["size"], (json{{"top", 80}, {"left", 100}, {"width", 720}, {"height", 500}}));
  EXPECT_TRUE(app.WaitFacts(
      [](const TWindowFacts& f) {
        return f.OuterLeft() == 100 && f.OuterWidth() == 720 && f.OuterHeight() == 500;
      },
      x))
      << x;

  // Stay on top, then "OnTop" (wrong case) makes it an ordinary window again.
  r = app.Next(3);
  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r, (json{{"set", true}, {"style", "ontop"}}));
  EXPECT_TRUE(app.WaitFacts([](const TWindowFacts& f) { return f.Above(); }, x)) << x;
  r = app.Next(4);
  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r, (json{{"set", true}, {"style", "normal"}}));
  EXPECT_TRUE(app.WaitFacts([](const TWindowFacts& f) { return !f.Above(); }, x)) << x;

  // States, each read back by the page right after setting it.
  const struct {
    const char* state;
    bool (*holds)(const TWindowFacts&);
  } states[] = {
      {"maximized", [](const TWindowFacts& f) { return f.Maximized() && !f.Hidden(); }},
      {"normal",
       [](const TWindowFacts& f) {
         return !f.Maximized() && !f.Hidden() && f.OuterWidth() == 720 && f.OuterHeight() == 500;
       }},
      {"minimized", [](const TWindowFacts& f) { return f.Hidden(); }},
  };
  int step = 5;
  for (const auto& row : states) {
    r = app.Next(step++);
    ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
    EXPECT_EQ(r, (json{{"set", true}, {"state", row.state}})) << row.state;
    EXPECT_TRUE(app.WaitFacts(row.holds, x)) << row.state << ": " << x;
  }
  // The person brings the window back; the page sees it and an unknown state changes nothing.
  r = app.Next(8);
  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r, (json{{"before", "normal"}, {"set", true}, {"state", "normal"}}));
  EXPECT_TRUE(app.WaitFacts([](const TWindowFacts& f) { return !f.Hidden() && !f.Maximized(); }, x))
      << x;

  // Zoom: the page really is shown larger (fewer CSS pixels across), a comma is refused.
  r = app.Next(9);
  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r["set"], true);
  EXPECT_EQ(r["zoom"], "1.5");
  EXPECT_NEAR(r.value("zoomedWidth", 0.0), r.value("width", 0.0) / 1.5, 2.0) << r;
  EXPECT_EQ(r["setComma"], false);
  EXPECT_EQ(r["zoomAfterComma"], "1");
  EXPECT_EQ(r["setText"], true);
  EXPECT_EQ(r["zoomText"], "1.25");

  // setTitle: the caption shows the text unchanged and getTitle gives it back.
  const std::string title = "Say \"hi\" \\ there";
  app.Press("n");
  EXPECT_TRUE(app.WaitCaption(title)) << app.Caption();
  r = app.Next(11);
  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r, (json{{"set", true}, {"title", title}}));

  // Borders: setBorder never answers; the window manager shows the border asked for.
  r = app.Next(12);
  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r, (json{{"border", "none"}, {"settled", {{"none", "pending"}}}}));
  EXPECT_TRUE(app.WaitFacts([](const TWindowFacts& f) { return !f.Framed(); }, x)) << x;
  r = app.Next(13);
  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r["border"], "toolwindow");
  EXPECT_EQ(r["afterBogus"], "toolwindow");
  EXPECT_TRUE(app.WaitFacts([](const TWindowFacts& f) { return Has(f.Type, "UTILITY"); }, x)) << x;
  r = app.Next(14);
  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r["afterDefault"], "sizeable");
  EXPECT_EQ(r["settled"], (json{{"none", "pending"},
                                {"toolwindow", "pending"},
                                {"bogus", "pending"},
                                {"default", "pending"}}));
  EXPECT_TRUE(app.WaitFacts(
      [](const TWindowFacts& f) { return f.Framed() && Has(f.Type, "_NET_WM_WINDOW_TYPE_NORMAL"); },
      x))
      << x;

  // Full screen entered twice, left once: none of the three calls answers.
  r = app.Next(15);
  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r["inFullscreen"], true);
  EXPECT_EQ(r["border"], "none");
  EXPECT_EQ(r["state"], "maximized");
  EXPECT_EQ(r["settled"]["enter1"], "pending");
  EXPECT_EQ(r["settled"]["enter2"], "pending");
  EXPECT_TRUE(app.WaitFacts(
      [](const TWindowFacts& f) {
        return f.Maximized() && !f.Framed() && f.Client.Width == 1280 && f.Client.Height == 1024;
      },
      x))
      << x;
  r = app.Next(16);
  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r["inFullscreen"], false);
  EXPECT_EQ(r["border"], "sizeable");
  EXPECT_EQ(r["state"], "normal");
  EXPECT_EQ(r["settled"]["enter1"], "pending");
  EXPECT_EQ(r["settled"]["enter2"], "pending");
  EXPECT_EQ(r["settled"]["exit"], "pending");
  EXPECT_TRUE(app.WaitFacts([](const TWindowFacts& f) { return !f.Maximized() && f.Framed(); }, x))
      << x;

  // navigate: no url is refused, a page of the application is shown.
  r = app.Next(17);
  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r, (json{{"missing", {{"rejected", "Missing url"}}}}));
  app.Press("n");
  std::string caption;
  EXPECT_TRUE(WaitUntil(
      [&] {
        caption = app.Caption();
        return caption.rfind("kru-second ", 0) == 0;
      },
      30))
      << caption;
}

TEST_F(RuntimeBridge, WindowStartedFullScreenLeavesItWithTheConfiguredBorder) {
  TRunningApp& app = Start(Pack("startFullscreen", "WindowStyle=1\r\nWindowBorder=1\r\n"));
  TWindowFacts x;
  json r = app.WaitStep(0);
  ASSERT_FALSE(r.is_null());
  EXPECT_EQ(r["inFullscreen"], true);
  EXPECT_EQ(r["border"], "none");
  EXPECT_EQ(r["state"], "maximized");
  EXPECT_TRUE(app.WaitFacts([](const TWindowFacts& f) { return f.Maximized() && !f.Framed(); }, x))
      << x;

  r = app.Next(1);

  ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
  EXPECT_EQ(r["inFullscreen"], false);
  EXPECT_EQ(r["border"], "single");
  EXPECT_EQ(r["state"], "normal");
  EXPECT_EQ(r["settled"], (json{{"exit", "pending"}}));
  EXPECT_TRUE(app.WaitFacts([](const TWindowFacts& f) { return !f.Maximized() && f.Framed(); }, x))
      << x;
}

TEST_F(RuntimeBridge, GetArgsGivesTheExecutableAndItsArguments) {
  const fs::path exe = Pack("args");
  TRunningApp& app = Start(exe, {"one", "two words", ""});
  const json r = app.WaitStep(0);
  EXPECT_EQ(r["args"], (json{fs::canonical(exe).string(), "one", "two words", ""}));
}

TEST_F(RuntimeBridge, SecondaryWindowOpensTheUrlOfItsCommandLine) {
  const fs::path exe = Pack("args");
  // Without a running instance the same command line is an ordinary start: its own start
  // page, not the page the command line names.
  TRunningApp& alone = Start(exe, {kAppID, "file:///second.html"});
  EXPECT_EQ(alone.WaitStep(0)["args"],
            (json{fs::canonical(exe).string(), kAppID, "file:///second.html"}));

  TRunningApp& app = Start(exe, {kAppID, "file:///second.html"});
  std::string caption;
  ASSERT_TRUE(WaitUntil(
      [&] {
        caption = app.Caption();
        return caption.rfind("kru-second ", 0) == 0;
      },
      60))
      << caption;
  const json r = json::parse(caption.substr(11), nullptr, false);
  EXPECT_EQ(r["args"], (json{fs::canonical(exe).string(), kAppID, "file:///second.html"}));
  EXPECT_TRUE(Has(r.value("href", ""), "second.html")) << r;
}

TEST_F(RuntimeBridge, CloseButtonClosesAfterOneExchangeWithADefaultPage) {
  TRunningApp& app = Start(Pack("closeDefault"));
  EXPECT_EQ(app.WaitStep(0), "ready");
  app.Press("alt+F4");  // the window manager's close, as the close box sends it
  EXPECT_EQ(app.Process().WaitExit(30), 0) << "the application did not end";
}

TEST_F(RuntimeBridge, CloseButtonLeavesOpenAPageThatRefuses) {
  TRunningApp& app = Start(Pack("closeRefused"));
  EXPECT_EQ(app.WaitStep(0), "ready");
  app.Press("alt+F4");
  // The page was asked once and said no: the window stays.
  EXPECT_EQ(app.WaitStepResult(0, json{{"asked", 1}}), (json{{"asked", 1}}));
  EXPECT_FALSE(WaitUntil([&] { return !app.Process().Running(); }, 3));
  EXPECT_FALSE(app.Window().empty());
  app.Press("alt+F4");
  EXPECT_EQ(app.WaitStepResult(0, json{{"asked", 2}}), (json{{"asked", 2}}));
  EXPECT_TRUE(app.Process().Running());

  // When the page itself agrees, the application ends.
  app.Press("n");
  EXPECT_EQ(app.Process().WaitExit(30), 0) << "kru.app.close() did not end the application";
}

TEST_F(RuntimeBridge, ZoomIsWrittenWithTheUsersDecimalSeparator) {
  const fs::path locales = dir_ / "locales";
  fs::create_directories(locales);
  int exitCode = -1;
  Capture({"localedef", "-i", "de_DE", "-f", "UTF-8", (locales / "de_DE.UTF-8").string()},
          &exitCode);
  if (exitCode != 0 || !fs::exists(locales / "de_DE.UTF-8"))
    GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
  TRunningApp& app =
      Start(Pack("zoom"), {},
            {{"LOCPATH", locales.string()}, {"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}});
  EXPECT_EQ(app.WaitStep(0), (json{{"set", true}, {"zoom", "1,5"}}));
}

// The screen of tests/support/with_display.sh.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// A page gives the window a title far beyond what the display takes, itself or through its
// document's title: the runtime stays, shows the title's start and tells the page what it
// shows.
TEST_F(RuntimeBridge, HugeTitlesAreShortenedAndTheRuntimeStays) {
  for (const char* scenario : {"hugeTitle", "hugeDocumentTitle"}) {
    SCOPED_TRACE(scenario);
    apps_.clear();  // one instance of the application at a time
    TRunningApp& app = Start(Pack(scenario));
    const json r = app.WaitStep(0, 90);
    ASSERT_FALSE(r.is_null());
    if (r.contains("set")) {
      EXPECT_EQ(r["set"], true);
    }
    EXPECT_EQ(r["title"]["prefix"], true) << r;
    EXPECT_GE(r["title"]["length"].get<int>(), 1000) << r;
    EXPECT_LE(r["title"]["length"].get<int>(), 4096) << r;
    EXPECT_EQ(r["hello"], "2025.20");
    EXPECT_TRUE(app.Process().Running());
  }
}

// A page asks for a window far larger than the screen, or far outside the coordinates the
// display has, with a huge zoom and a navigation to a URL of 5 MiB: the window takes what
// the screen can show, the URL is refused, the page reads back the window's real bounds and
// later calls are answered.
TEST_F(RuntimeBridge, WindowBoundsAndUrlsBeyondWhatTheDisplayTakesAreClamped) {
  for (const char* scenario : {"hugeWindow", "farWindow"}) {
    SCOPED_TRACE(scenario);
    apps_.clear();  // one instance of the application at a time
    TRunningApp& app = Start(Pack(scenario));
    TWindowFacts x;
    json r = app.WaitStep(0, 90);
    ASSERT_FALSE(r.is_null());
    EXPECT_EQ(r["set"], true);
    EXPECT_EQ(r["hello"], "2025.20");
    if (r.contains("navigate")) {
      EXPECT_EQ(r["zoom"], true);
      EXPECT_EQ(r["navigate"], (json{{"rejected", "Url too long"}}));
    }
    // Read back at once, the bounds are those asked for as far as the display takes them;
    // the window manager may then move the window back onto the screen.
    const json& size = r["size"];
    if (r.contains("navigate")) {
      EXPECT_EQ(
          size,
          (json{{"top", 0}, {"left", 0}, {"width", kScreenWidth}, {"height", kScreenHeight}}));
    } else {
      EXPECT_EQ(size,
                (json{{"top", -32768}, {"left", 32767}, {"width", kScreenWidth}, {"height", 600}}));
    }
    EXPECT_TRUE(app.WaitFacts(
        [](const TWindowFacts& f) {
          return f.OuterWidth() <= kScreenWidth && f.OuterHeight() <= kScreenHeight &&
                 f.OuterHeight() >= 600;
        },
        x))
        << x;

    // Later the page reads where the window really is.
    r = app.Next(1);
    ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
    EXPECT_TRUE(app.WaitFacts(
        [&](const TWindowFacts& f) {
          return r["size"] == json{{"top", f.OuterTop()},
                                   {"left", f.OuterLeft()},
                                   {"width", f.OuterWidth()},
                                   {"height", f.OuterHeight()}};
        },
        x))
        << r << "\n"
        << x;
    EXPECT_TRUE(app.Process().Running());
  }
}

// The page's bounds are those of the window's outer frame: the window manager's frame, or,
// in a style, the title bar the window draws itself, without the invisible margins around
// it. The bounds a page reads back and gives again leave the window where it is.
TEST_F(RuntimeBridge, SizeAndPositionAreThoseOfTheOuterFrame) {
  const struct {
    const char* settings;
    bool styled;
  } rows[] = {{"", false}, {"Theme=Windows10 Dark\r\n", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.styled ? "styled" : "window manager's frame");
    apps_.clear();
    TRunningApp& app = Start(Pack("geometry", row.settings));
    TWindowFacts x;
    ASSERT_FALSE(app.WaitStep(0, 90).is_null());
    // The frame the page asks for, as the X server shows it.
    const auto holdsAsked = [&](const TWindowFacts& f) {
      if (!row.styled) {
        return f.Framed() && f.OuterLeft() == 120 && f.OuterTop() == 90 && f.OuterWidth() == 720 &&
               f.OuterHeight() == 520;
      }
      // No frame from the window manager; the window's own margins lie evenly around the
      // frame asked for, whose top is the title bar.
      const int left = 120 - f.Client.X, right = f.Client.X + f.Client.Width - 840;
      const int top = 90 - f.Client.Y, bottom = f.Client.Y + f.Client.Height - 610;
      return !f.Framed() && left >= 0 && left <= 32 && left == right && top >= 0 && top <= 32 &&
             top == bottom;
    };
    json r = app.Next(1);
    ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
    EXPECT_EQ(r, (json{{"set", true},
                       {"size", {{"top", 90}, {"left", 120}, {"width", 720}, {"height", 520}}}}));
    EXPECT_TRUE(app.WaitFacts(holdsAsked, x)) << x;
    const TGeometry before = x.Client;

    r = app.Next(2);
    ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
    EXPECT_EQ(r["given"], (json{{"top", 90}, {"left", 120}, {"width", 720}, {"height", 520}}));
    EXPECT_EQ(r["size"], r["given"]) << r;
    x = app.Facts();
    EXPECT_TRUE(holdsAsked(x)) << x;
    EXPECT_EQ(x.Client.X, before.X);
    EXPECT_EQ(x.Client.Y, before.Y);
    EXPECT_EQ(x.Client.Width, before.Width);
    EXPECT_EQ(x.Client.Height, before.Height);
  }
}

// A window of fixed size (App/WindowBorder 1), started normal or maximized, is maximized,
// restored and minimized as asked: while maximized it fills the screen, restored it has its
// own fixed size again, and the page reads the state the window manager shows.
TEST_F(RuntimeBridge, FixedBorderWindowIsMaximizedAndRestored) {
  const auto fixedAt = [](const std::string& window, int width, int height) {
    const std::string hints = Prop(window, "WM_NORMAL_HINTS");
    const std::string size = std::to_string(width) + " by " + std::to_string(height);
    return Has(hints, "minimum size: " + size) && Has(hints, "maximum size: " + size);
  };
  const auto normal = [&](TRunningApp& app, TWindowFacts& x) {
    return app.WaitFacts(
        [&](const TWindowFacts& f) {
          return !f.Maximized() && !f.Hidden() && f.Client.Width == 800 && f.Client.Height == 600 &&
                 fixedAt(app.Window(), 800, 600);
        },
        x, 20);
  };
  const auto maximized = [](const TWindowFacts& f) {
    return f.Maximized() && !f.Hidden() && f.OuterWidth() == kScreenWidth &&
           f.OuterHeight() == kScreenHeight;
  };
  for (const bool startMaximized : {false, true}) {
    SCOPED_TRACE(startMaximized ? "started maximized" : "started normal");
    apps_.clear();
    TRunningApp& app =
        Start(Pack("fixedState",
                   startMaximized ? "WindowBorder=1\r\nWindowState=1\r\n" : "WindowBorder=1\r\n"));
    TWindowFacts x;
    json r = app.WaitStep(0, 90);
    ASSERT_FALSE(r.is_null());
    if (startMaximized) {
      EXPECT_TRUE(app.WaitFacts(maximized, x, 20)) << x;
    } else {
      EXPECT_TRUE(normal(app, x)) << x;
    }
    EXPECT_EQ(r["state"], startMaximized ? "maximized" : "normal");

    const struct {
      const char* state;
      std::function<bool(TWindowFacts&)> shows;
    } steps[] = {
        {"maximized", [&](TWindowFacts& f) { return app.WaitFacts(maximized, f, 20); }},
        {"normal", [&](TWindowFacts& f) { return normal(app, f); }},
        {"minimized",
         [&](TWindowFacts& f) {
           return app.WaitFacts([](const TWindowFacts& g) { return g.Hidden(); }, f, 20);
         }},
        {"normal", [&](TWindowFacts& f) { return normal(app, f); }},
    };
    int step = 1;
    for (const auto& s : steps) {
      r = app.Next(step++);
      ASSERT_FALSE(r.is_null()) << "the page and the test are out of step";
      EXPECT_EQ(r, (json{{"set", true}, {"state", s.state}})) << s.state;
      EXPECT_TRUE(s.shows(x)) << s.state << ": " << x << "\n"
                              << Prop(app.Window(), "WM_NORMAL_HINTS");
    }
  }
}

// A person who starts the application and types at once, without clicking into it first,
// reaches the page.
TEST_F(RuntimeBridge, KeysTypedRightAfterStartReachThePage) {
  TRunningApp& app = Start(Pack("calls"));
  ASSERT_FALSE(app.WaitStep(0).is_null());
  Capture({"xdotool", "key", "n"});
  EXPECT_FALSE(app.WaitStep(1, 15).is_null());
}

// The window comes back from minimized, or is made anew for another border: the first key
// a person types reaches the page, with no click into it after a restore and with one
// after a border change.
TEST_F(RuntimeBridge, FirstKeyReachesThePageWhenTheWindowComesBack) {
  TRunningApp& app = Start(Pack("comeBack"));
  TWindowFacts x;
  ASSERT_EQ(app.WaitStep(0), "ready");
  ASSERT_EQ(app.Next(1), (json{{"set", true}, {"state", "minimized"}}));
  ASSERT_TRUE(app.WaitFacts([](const TWindowFacts& f) { return f.Hidden(); }, x)) << x;
  ASSERT_TRUE(app.Activate()) << "the window did not come back";
  // A person sees the window come back before typing; on a loaded machine the toolkit may
  // not yet have handed the returned focus on when the window manager reports it active.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Capture({"xdotool", "key", "n"});
  ASSERT_EQ(app.WaitStep(2, 15), "back");

  const struct {
    const char* border;
    bool (*holds)(const TWindowFacts&);
  } borders[] = {
      {"toolwindow", [](const TWindowFacts& f) { return Has(f.Type, "UTILITY"); }},
      {"sizeable",
       [](const TWindowFacts& f) {
         return f.Framed() && Has(f.Type, "_NET_WM_WINDOW_TYPE_NORMAL");
       }},
  };
  int step = 3;
  for (const auto& row : borders) {
    ASSERT_EQ(app.Next(step++), (json{{"border", row.border}}));
    ASSERT_TRUE(app.WaitFacts(row.holds, x)) << row.border << ": " << x;
    app.Press("n");
    ASSERT_FALSE(app.WaitStep(step++, 15).is_null()) << "the first key after " << row.border;
  }
}

// The application's documents talk to the runtime through a channel of their own, and
// through the engine's messages when it is switched off: the same answers either way, each
// reaching the frame that asked, and a large text written through either comes back intact.
TEST_F(RuntimeBridge, DirectChannelAndEnginePathGiveTheSameAnswersToTheFrameThatAsked) {
  struct TCase {
    const char* Switch;
    bool Channel;
  };
  for (const TCase& c : {TCase{"1", true}, TCase{"0", false}}) {
    SCOPED_TRACE(std::string("KRU_DIRECT_CHANNEL=") + c.Switch);
    TRunningApp& app = Start(Pack("channel"), {}, {{"KRU_DIRECT_CHANNEL", c.Switch}});
    const json r = app.WaitStep(0, 120);
    EXPECT_EQ(r["parts"], c.Channel ? "function" : "undefined") << r;
    EXPECT_EQ(r["sameTurn"], c.Channel) << r;
    EXPECT_EQ(r["timerRan"], true) << r;
    EXPECT_EQ(r["topOk"], true) << r;
    EXPECT_EQ(r["frameOk"], true) << r;
    EXPECT_EQ(r["written"], true) << r;
    EXPECT_EQ(r["textSame"], true) << r;
    apps_.clear();
  }
}

TEST_F(RuntimeBridge, MalformedMessagesDoNotBreakLaterCalls) {
  TRunningApp& app = Start(Pack("malformed"));
  const json r = app.WaitStep(0);
  // Only the requests that can be read are answered; an argument that cannot be read as
  // text may be refused with a message. A uuid with a quote, a backslash and a line break
  // comes back escaped, so the reply is still JSON and reaches the page.
  json expected = {{"raw-id-as-text", {{"success", true}, {"result", "2025.20"}}},
                   {"raw-id-as-hex", {{"success", true}, {"result", "2025.20"}}},
                   {"raw-\"quoted\\uuid\n", {{"success", true}, {"result", "2025.20"}}}};
  json replies = r["replies"];
  if (replies.contains("raw-object-argument")) {
    EXPECT_EQ(replies["raw-object-argument"]["success"], false) << r;
    EXPECT_TRUE(replies["raw-object-argument"]["result"].is_string()) << r;
    replies.erase("raw-object-argument");
  }
  EXPECT_EQ(replies, expected);
  EXPECT_EQ(r["after"], (json{"2025.20", "2025.20", true}));
  EXPECT_EQ(r["title"], "Bridge Fixture") << "setTitle with an object argument changed the caption";
}

}  // namespace
}  // namespace kru
