// alert, confirm and prompt of a packed page in a real window under Xvfb and openbox: each
// opens a native dialog, modal to the window and titled with the application's name (not
// the engine's title with the page's address), and the keys a person presses answer it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "shared/styles/style_palettes.h"
#include "support/startup_fixture.h"

namespace kru {
namespace {

using namespace test;
using nlohmann::json;

// The share of a window's pixels in a rectangle that have `colour` ("#RRGGBB"), read from a
// screenshot of the window.
double ShareOf(const std::string& window, int x, int y, int width, int height, std::string colour) {
  // The colour is upper-cased because ImageMagick's txt: output writes each pixel's hex colour in
  // capitals, and `-depth 8` keeps that to two digits per channel, so "#RRGGBB" can be compared as
  // exactly seven characters.
  for (char& c : colour) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // `+repage` drops the crop's offset from the page geometry, and "txt:-" writes one line per
  // pixel to standard output.
  std::istringstream lines(Capture({"import", "-window", window, "-crop",
                                    std::to_string(width) + "x" + std::to_string(height) + "+" +
                                        std::to_string(x) + "+" + std::to_string(y),
                                    "+repage", "-depth", "8", "txt:-"}));
  int all = 0, same = 0;
  for (std::string line; std::getline(lines, line);) {
    // The txt: output opens with a header line starting with '#', which is not a pixel and must
    // not count towards `all`.
    if (line.empty() || line[0] == '#') continue;
    const auto hash = line.find('#');
    if (hash == std::string::npos) continue;
    ++all;
    // Only the first '#' on a pixel line starts its hex colour; the seven characters from there
    // are compared with `colour`.
    if (line.compare(hash, 7, colour) == 0) ++same;
  }
  // An empty or failed capture gives 0 instead of dividing by zero, so the caller's threshold
  // check simply fails and is retried.
  return all == 0 ? 0 : double(same) / all;
}

class PageDialogs : public StartupUi {
 protected:
  // Builds a package whose kru.ini names the application "Dialog Fixture App" and serves `page`
  // and `script` from the site folder, next to the loader. `more` is appended to the [App]
  // section, as the style test does with "Theme=...".
  std::string PackPage(const std::string& page = "index.html",
                       const std::string& script = "steps.js", const std::string& more = "") {
    const std::string app = KRU_FIXTURE_APP_DIR;
    return Package(
        "[App]\nID=kru.test.dialogs\nName=Dialog Fixture App\nDirName=site\n"
        "DynamicAppTitle=1\nWidth=480\nHeight=360\n" +
            more,
        {{"WebView2LoaderWin64.dll", KRU_LOADER_PATH},
         {"site/index.html", app + "/" + page},
         {"site/" + script, app + "/" + script}});
  }
};

TEST_F(PageDialogs, OpenTitledWithTheAppNameAndAnswerWithKeys) {
  TProcess& p = Start(PackPage());
  // The test reads every answer from the window's caption in the form "kru-test <step> <JSON>";
  // "kru-test -1 null" is the caption waited for before the first click.
  const std::string w = WaitWindow("kru-test -1 null", p.Pid(), 90);
  ASSERT_FALSE(w.empty());

  const struct {
    const char* dialog;
    std::vector<std::string> text;  // typed into the dialog before the keys
    std::vector<std::string> keys;
    json result;
  } rows[] = {
      {"confirm, OK", {}, {"Return"}, true},
      {"confirm, Cancel", {}, {"Escape"}, false},
      {"prompt, a new answer", {"Bo"}, {"Return"}, "Bo"},
      {"prompt, Cancel", {}, {"Escape"}, nullptr},
      {"alert", {}, {"Return"}, "after alert"},
  };
  int step = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dialog);
    Focus(w);
    // Each click inside the window sets off the next row's dialog, so the rows must stay in the
    // order the fixture script asks them.
    Capture({"xdotool", "mousemove", "--window", w, "100", "100", "click", "1"});
    const std::string dialog = WaitWindow("Dialog Fixture App", p.Pid(), 30);
    ASSERT_FALSE(dialog.empty()) << "no dialog titled with the application's name";
    // Neither the engine's own kind of title, with the page's address or "JavaScript", may appear
    // on any window of the process.
    EXPECT_TRUE(FindWindows(".*kru-app.*|JavaScript.*", p.Pid()).empty());
    // xprop prints "window id" only when WM_TRANSIENT_FOR is set, which is how the dialog is tied
    // to the main window.
    EXPECT_NE(Prop(dialog, "WM_TRANSIENT_FOR").find("window id"), std::string::npos)
        << "the dialog is not modal to the window";
    // Text is typed into the prompt first and then confirmed, so "Bo" plus Return answers "Bo",
    // while Escape answers null whatever was typed.
    for (const auto& text : row.text) Type(dialog, text);
    Keys(dialog, row.keys);
    // The step number in the prefix keeps a caption left over from the previous row from being
    // taken as this row's answer.
    const std::string prefix = "kru-test " + std::to_string(step) + " ";
    std::string caption;
    EXPECT_TRUE(WaitUntil(
        [&] {
          caption = WindowName(w);
          return caption.rfind(prefix, 0) == 0;
        },
        30))
        << caption;
    if (caption.rfind(prefix, 0) == 0) {
      // Parsing without exceptions yields a discarded value on bad JSON, which never equals
      // `row.result`, so a malformed caption fails this check instead of throwing.
      EXPECT_EQ(json::parse(caption.substr(prefix.size()), nullptr, false), row.result);
    }
    // Waiting for the dialog to close keeps the next row's WaitWindow from finding this dialog
    // again, since every dialog carries the same title.
    EXPECT_TRUE(WaitNoWindow("Dialog Fixture App", p.Pid(), 20));
    ++step;
  }
  // The process must survive all five dialogs.
  EXPECT_TRUE(p.Running());
}

// kru.dialogs.message and kru.dialogs.confirm: native boxes modal to the window, titled with
// the page's title or else the application's name, answered with keys.
TEST_F(PageDialogs, MessageBoxesOfTheBridgeAreTitledAndAnswerWithKeys) {
  TProcess& p = Start(PackPage("boxes.html", "boxes.js"));
  const std::string w = WaitWindow("kru-test -1 null", p.Pid(), 90);
  ASSERT_FALSE(w.empty());

  const struct {
    const char* box;
    const char* title;  // nullptr: no box opens
    const char* key;
    json result;
  } rows[] = {
      {"message, no title", "Dialog Fixture App", "Return", true},
      {"warning, own title, closed with Escape", "Careful", "Escape", true},
      {"error", "Dialog Fixture App", "Return", true},
      {"confirm, OK", "Dialog Fixture App", "Return", true},
      {"confirm, own title, Cancel", "Discard", "Escape", false},
      {"an unknown kind",
       nullptr,
       nullptr,
       {{"rejected", "Unknown kind \"question\": use info, warning or error"}}},
  };
  int step = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.box);
    Focus(w);
    Capture({"xdotool", "mousemove", "--window", w, "100", "100", "click", "1"});
    // A row without a title opens no box: only the caption is checked, and it carries the
    // rejection text for the unknown kind.
    if (row.title != nullptr) {
      const std::string box = WaitWindow(row.title, p.Pid(), 30);
      ASSERT_FALSE(box.empty()) << "no box titled " << row.title;
      EXPECT_NE(Prop(box, "WM_TRANSIENT_FOR").find("window id"), std::string::npos)
          << "the box is not modal to the window";
      Keys(box, {row.key});
    }
    const std::string prefix = "kru-test " + std::to_string(step) + " ";
    std::string caption;
    EXPECT_TRUE(WaitUntil(
        [&] {
          caption = WindowName(w);
          return caption.rfind(prefix, 0) == 0;
        },
        30))
        << caption;
    if (caption.rfind(prefix, 0) == 0) {
      EXPECT_EQ(json::parse(caption.substr(prefix.size()), nullptr, false), row.result);
    }
    // Only a box that opened can be waited on to close.
    if (row.title != nullptr) {
      EXPECT_TRUE(WaitNoWindow(row.title, p.Pid(), 20));
    }
    ++step;
  }
  EXPECT_TRUE(p.Running());
}

// With a style active, the bridge's message boxes and the page's own dialogs are drawn in it
// as the window is: their own title bar in the style's title colour, their body in the style's
// window colour.
TEST_F(PageDialogs, MessageBoxesAndPageDialogsTakeTheActiveStyle) {
  const std::string style = "Windows10 Dark";
  const TStylePalette* palette = FindStylePalette(style);
  ASSERT_NE(palette, nullptr);
  const struct {
    const char* dialog;
    const char* page;
    const char* script;
    const char* answered;
  } rows[] = {
      {"kru.dialogs.message", "boxes.html", "boxes.js", "kru-test 0 true"},
      {"confirm", "index.html", "steps.js", "kru-test 0 true"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dialog);
    // Each row starts its own process with the style set in kru.ini, because the two rows use
    // different pages.
    TProcess& p = Start(PackPage(row.page, row.script, "Theme=" + style + "\n"));
    const std::string w = WaitWindow("kru-test -1 null", p.Pid(), 90);
    ASSERT_FALSE(w.empty());
    Focus(w);
    Capture({"xdotool", "mousemove", "--window", w, "100", "100", "click", "1"});
    // Both the bridge's box and the page's confirm are expected with the application's name as
    // their title.
    const std::string box = WaitWindow("Dialog Fixture App", p.Pid(), 30);
    ASSERT_FALSE(box.empty());
    const TGeometry size = Geometry(box);
    double title = 0, body = 0;
    // The check is retried for up to 20 seconds because the box may be mapped before it is drawn
    // in the style.
    EXPECT_TRUE(WaitUntil(
        [&] {
          // A strip 6 pixels high, 8 pixels down from the top and 8 pixels in from each side, lies
          // inside the box's own title bar; more than half of it must be the style's title colour.
          title = ShareOf(box, 8, 8, size.Width - 16, 6, palette->Title);
          // Over the whole box only 15% needs the window colour, since buttons, text and the title
          // bar cover the rest.
          body = ShareOf(box, 0, 0, size.Width, size.Height, palette->Window);
          return title > 0.5 && body > 0.15;
        },
        20))
        << "title bar " << title << ", body " << body;
    Keys(box, {"Return"});
    EXPECT_FALSE(WaitWindow(row.answered, p.Pid(), 30).empty());
    // Takes this row's process off the fixture's list before the next row starts another with the
    // same application ID.
    processes_.pop_back();
  }
}

// A document of another origin shown in the view asks with its origin as the title, so it
// cannot pose as the application.
TEST_F(PageDialogs, OtherOriginsAreTitledWithTheirOrigin) {
  const std::string served = dir_ + "/served";
  const std::string serverLog = dir_ + "/server.log";
  fs::create_directories(served);
  std::ofstream(served + "/remote.html")
      << "<!doctype html><title>remote</title><body style='margin:0'>"
         "<button style='width:100%;height:200px' onclick=\"document.title = 'remote ' + "
         "confirm('Pay now?')\">Pay</button>";
  // Port 0 lets the system pick a free port, and `-u` keeps Python's output unbuffered so the line
  // naming the port reaches the log while the server is running.
  processes_.push_back(std::make_unique<TProcess>(
      std::vector<std::string>{"sh", "-c",
                               "cd '" + served +
                                   "' && exec python3 -u -m http.server 0 --bind 127.0.0.1 >'" +
                                   serverLog + "' 2>&1"},
      env_));
  std::string port;
  ASSERT_TRUE(WaitUntil([&] {
    std::ifstream in(serverLog);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = text.find("port ");
    if (at == std::string::npos) return false;
    port = text.substr(at + 5, text.find_first_not_of("0123456789", at + 5) - at - 5);
    return !port.empty();
  })) << "the test server did not start";
  const std::string origin = "http://127.0.0.1:" + port;
  const std::string index = dir_ + "/index.html";
  // The packed start page moves straight to the served page, so the dialog comes from a document
  // of a different origin than the application.
  std::ofstream(index) << "<!doctype html><title>app</title><script>location.href = '" + origin +
                              "/remote.html';</script>";
  TProcess& p =
      Start(Package("[App]\nID=kru.test.dialogs2\nName=Dialog Fixture App\nDirName=site\n"
                    "DynamicAppTitle=1\nWidth=480\nHeight=360\n",
                    {{"WebView2LoaderWin64.dll", KRU_LOADER_PATH}, {"site/index.html", index}}));
  const std::string w = WaitWindow("remote", p.Pid(), 90);
  ASSERT_FALSE(w.empty()) << "the remote page did not load";
  Focus(w);
  Capture({"xdotool", "mousemove", "--window", w, "100", "100", "click", "1"});
  const std::string dialog = WaitWindow(origin, p.Pid(), 30);
  ASSERT_FALSE(dialog.empty()) << "no dialog titled " << origin;
  EXPECT_TRUE(FindWindows("Dialog Fixture App", p.Pid()).empty());
  Keys(dialog, {"Return"});
  // The button writes "remote " plus the confirm's answer into the title, so "remote true" shows
  // that Return answered OK.
  EXPECT_FALSE(WaitWindow("remote true", p.Pid(), 30).empty());
}

}  // namespace
}  // namespace kru
