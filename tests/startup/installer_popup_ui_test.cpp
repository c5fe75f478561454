// The popup shown while the engine installs, as a person sees it: a real window under Xvfb
// and openbox, read back with screenshots.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/startup_fixture.h"

namespace kru {
namespace {

using namespace test;

// The indicator's square inside the popup.
constexpr int kLeft = 9, kTop = 8, kSize = 64;

// The indicator's square as "#RRGGBB" texts, row by row.
std::vector<std::string> IndicatorPixels(const std::string& window) {
  const std::string text = Capture({"import", "-window", window, "-crop",
                                    std::to_string(kSize) + "x" + std::to_string(kSize) + "+" +
                                        std::to_string(kLeft) + "+" + std::to_string(kTop),
                                    "+repage", "-depth", "8", "txt:-"});
  std::vector<std::string> pixels;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;  // the header
    const auto hash = line.find('#');
    if (hash != std::string::npos && hash + 7 <= line.size())
      pixels.push_back(line.substr(hash, 7));
  }
  return pixels;
}

int CountOf(const std::vector<std::string>& pixels, const std::string& colour) {
  int n = 0;
  for (const auto& p : pixels) n += p == colour;
  return n;
}

int Differing(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST_F(StartupUi, InstallerPopupAnimatesEachIndicatorKindInTheConfiguredColours) {
  // Pixels drawn fully in the indicator's colour, within its 64 x 64 square: the lead dot
  // alone is solid; a quarter disc covers far more than a ring segment.
  const struct {
    const char* kind;
    const char* settings;
    const char* background;
    const char* indicator;
    const char* other;  // the indicator colour that was not asked for
    int minSolid, maxSolid;
  } rows[] = {
      {"momentum dots, defaults", "", "#0066CC", "#FFFFFF", "#000000", 12, 120},
      {"momentum dots, black",
       "InstallIndicatorType=0\nInstallIndicatorColor=0\n"
       "InstallFormColor=0x00FFFF\n",
       "#FFFF00", "#000000", "#FFFFFF", 12, 120},
      {"rotating sector, white",
       "InstallIndicatorType=1\nInstallIndicatorColor=1\n"
       "InstallFormColor=0x0000FF\n",
       "#FF0000", "#FFFFFF", "#000000", 560, 800},
      {"rotating sector, black on a system colour",
       "InstallIndicatorType=1\n"
       "InstallIndicatorColor=0\nInstallFormColor=-16777201\n",
       "#F0F0F0", "#000000", "#FFFFFF", 560, 800},
      {"sector ring, white", "InstallIndicatorType=2\nInstallFormColor=0x800000\n", "#000080",
       "#FFFFFF", "#000000", 200, 520},
      {"sector ring, black",
       "InstallIndicatorType=2\nInstallIndicatorColor=0\n"
       "InstallFormColor=0x00FF00\n",
       "#00FF00", "#000000", "#FFFFFF", 200, 520},
  };
  // An installer that runs until the test lets it go.
  const std::string installer = dir_ + "/installer.sh";
  WriteExecutable(installer,
                  "#!/bin/sh\nfor i in $(seq 1200); do\n"
                  "  [ -e \"$WEBVIEW2_USER_DATA_FOLDER/release\" ] && exit 1; sleep 0.05\ndone\n"
                  "exit 1\n");
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    const std::string id = "kru.test.popup" + std::to_string(++n);
    const std::string exe =
        Package("[App]\nID=" + id + "\nName=Popup\nDirName=app\n" + row.settings,
                {{"WebView2LoaderWin64.dll", kEmptyLoader}, {"WebView2Installer.exe", installer}});
    TProcess& p = Start(exe);
    const std::string confirm = WaitWindow("Confirm", p.Pid());
    ASSERT_FALSE(confirm.empty());
    Keys(confirm, {"Return"});
    const std::string popup = WaitWindow("EdgeInstallerForm", p.Pid());
    ASSERT_FALSE(popup.empty());
    // No taskbar button or pager entry shows its caption.
    const std::string state = Prop(popup, "_NET_WM_STATE");
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_PAGER"), std::string::npos) << state;

    // Wait for the first frame, then for a later one that differs from it.
    std::vector<std::string> first, later;
    ASSERT_TRUE(WaitUntil([&] {
      first = IndicatorPixels(popup);
      return first.size() == kSize * kSize && CountOf(first, row.indicator) > 0;
    }));
    ASSERT_TRUE(WaitUntil(
        [&] {
          later = IndicatorPixels(popup);
          return later.size() == first.size() && Differing(first, later) >= 20;
        },
        10))
        << "the indicator does not move";

    for (const auto* shot : {&first, &later}) {
      const auto& pixels = *shot;
      // The square's corner lies outside every kind's circle.
      EXPECT_EQ(pixels.front(), row.background);
      EXPECT_EQ(pixels.back(), row.background);
      EXPECT_GE(CountOf(pixels, row.background), 1000);
      const int solid = CountOf(pixels, row.indicator);
      EXPECT_GE(solid, row.minSolid);
      EXPECT_LE(solid, row.maxSolid);
      EXPECT_EQ(CountOf(pixels, row.other), 0);
    }
    EXPECT_TRUE(p.Running());

    std::ofstream(DataDir(id) + "Win64/release").put('x');
    processes_.pop_back();
  }
}

}  // namespace
}  // namespace kru
