// alert, confirm and prompt of a packed page in a real window under Xvfb and openbox: each
// opens a native dialog, modal to the window and titled with the application's name (not
// the engine's title with the page's address), and the keys a person presses answer it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/startup_fixture.h"

namespace kru {
namespace {

using namespace test;
using nlohmann::json;

class PageDialogs : public StartupUi {
 protected:
  std::string PackPage() {
    const std::string app = KRU_FIXTURE_APP_DIR;
    return Package(
        "[App]\nID=kru.test.dialogs\nName=Dialog Fixture App\nDirName=site\n"
        "DynamicAppTitle=1\nWidth=480\nHeight=360\n",
        {{"WebView2LoaderWin64.dll", KRU_LOADER_PATH},
         {"site/index.html", app + "/index.html"},
         {"site/steps.js", app + "/steps.js"}});
  }
};

TEST_F(PageDialogs, OpenTitledWithTheAppNameAndAnswerWithKeys) {
  TProcess& p = Start(PackPage());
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
    Capture({"xdotool", "mousemove", "--window", w, "100", "100", "click", "1"});
    const std::string dialog = WaitWindow("Dialog Fixture App", p.Pid(), 30);
    ASSERT_FALSE(dialog.empty()) << "no dialog titled with the application's name";
    EXPECT_TRUE(FindWindows(".*kru-app.*|JavaScript.*", p.Pid()).empty());
    EXPECT_NE(Prop(dialog, "WM_TRANSIENT_FOR").find("window id"), std::string::npos)
        << "the dialog is not modal to the window";
    for (const auto& text : row.text) Type(dialog, text);
    Keys(dialog, row.keys);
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
    EXPECT_TRUE(WaitNoWindow("Dialog Fixture App", p.Pid(), 20));
    ++step;
  }
  EXPECT_TRUE(p.Running());
}

}  // namespace
}  // namespace kru
