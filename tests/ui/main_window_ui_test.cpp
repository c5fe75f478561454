// The main window's geometry and style from kru.ini, as the window manager reports them.

#include <functional>
#include <string>

#include "support/startup_fixture.h"
#include "support/text.h"

namespace kru {
namespace {

using namespace test;

struct TWindowFacts {
  TGeometry Geometry;
  std::vector<int> Frame;  // left, right, top, bottom
  // Hints holds the text of WM_NORMAL_HINTS and Corners the corner preference property; the checks
  // below search them as text.
  std::string Type, State, Hints, Corners;
};

TEST_F(StartupUi, MainWindowTakesGeometryAndStyleFromSettings) {
  const auto maximized = [](const TWindowFacts& f) {
    return Has(f.State, "_NET_WM_STATE_MAXIMIZED_VERT") &&
           Has(f.State, "_NET_WM_STATE_MAXIMIZED_HORZ");
  };
  // True when the minimum and maximum size hints both equal the current size, so the window cannot
  // be resized.
  const auto fixedSize = [](const TWindowFacts& f) {
    const std::string size =
        std::to_string(f.Geometry.Width) + " by " + std::to_string(f.Geometry.Height);
    return Has(f.Hints, "minimum size: " + size) && Has(f.Hints, "maximum size: " + size);
  };
  // Frame[2] is the top extent, which is non-zero only when a title bar is drawn.
  const auto framed = [](const TWindowFacts& f) { return f.Frame[2] > 0; };
  const auto size = [](int w, int h) {
    return
        [w, h](const TWindowFacts& f) { return f.Geometry.Width == w && f.Geometry.Height == h; };
  };
  const struct {
    const char* settings;
    std::function<bool(const TWindowFacts&)> holds;
  } rows[] = {
      {"",
       [&](const TWindowFacts& f) {
         // 800 x 600, centred on the 1280 x 1024 screen, sizeable, normal, round corners.
         const int cx =
             f.Geometry.X - f.Frame[0] + (f.Geometry.Width + f.Frame[0] + f.Frame[1]) / 2;
         const int cy =
             f.Geometry.Y - f.Frame[2] + (f.Geometry.Height + f.Frame[2] + f.Frame[3]) / 2;
         return size(800, 600)(f) && std::abs(cx - 640) <= 40 && std::abs(cy - 512) <= 40 &&
                framed(f) && !fixedSize(f) && !maximized(f) && Has(f.Type, "NORMAL") &&
                !Has(f.State, "ABOVE") && Has(f.Corners, "= 2");
       }},
      {"Width=640\nHeight=0x1E0\nWindowPosition=1\n", size(640, 480)},
      {"WindowStyle=1\nWindowBorder=3\nWindowState=0\n",
       [&](const TWindowFacts& f) { return maximized(f) && !framed(f) && size(1280, 1024)(f); }},
      {"WindowBorder=0\n",
       [&](const TWindowFacts& f) { return !framed(f) && !maximized(f) && size(800, 600)(f); }},
      {"WindowBorder=1\n",
       [&](const TWindowFacts& f) { return framed(f) && fixedSize(f) && Has(f.Type, "NORMAL"); }},
      {"WindowBorder=3\n",
       [&](const TWindowFacts& f) { return fixedSize(f) && Has(f.Type, "DIALOG"); }},
      {"WindowBorder=4\n",
       [&](const TWindowFacts& f) { return fixedSize(f) && Has(f.Type, "UTILITY"); }},
      {"WindowBorder=5\n",
       [&](const TWindowFacts& f) { return !fixedSize(f) && Has(f.Type, "UTILITY"); }},
      {"WindowState=1\n", maximized},
      {"WindowState=2\n",
       [&](const TWindowFacts& f) { return !maximized(f) && size(800, 600)(f); }},
      {"WindowOrder=1\n",
       [](const TWindowFacts& f) { return Has(f.State, "_NET_WM_STATE_ABOVE"); }},
      {"MinWidth=900\nMinHeight=700\n",
       [&](const TWindowFacts& f) {
         // A minimum above the default 800 x 600 grows the window to that minimum.
         return Has(f.Hints, "minimum size: 900 by 700") && size(900, 700)(f);
       }},
      {"MaxWidth=500\n",
       [&](const TWindowFacts& f) {
         // Only the width is capped, so only the start of the maximum-size hint is matched.
         return Has(f.Hints, "maximum size: 500 by") && f.Geometry.Width == 500;
       }},
  };
  for (const auto& row : rows) {
    const std::string exe = Package("[App]\nID=kru.test.win\nName=Window Test\nDirName=app\n" +
                                    std::string(row.settings));
    // Each row packages a runtime with its own settings and starts it as a separate process.
    TProcess& p = Start(exe);
    const std::string w = WaitWindow("Window Test", p.Pid());
    ASSERT_FALSE(w.empty()) << row.settings;
    TWindowFacts facts;
    // The window manager settles the window shortly after it appears.
    const bool held = WaitUntil(
        [&] {
          // Every fact is read again on each try, for up to 8 seconds, because an early read can
          // catch the window before the manager has placed and decorated it.
          facts = {Geometry(w),
                   FrameExtents(w),
                   Prop(w, "_NET_WM_WINDOW_TYPE"),
                   Prop(w, "_NET_WM_STATE"),
                   Prop(w, "WM_NORMAL_HINTS"),
                   Prop(w, "_KRU_WINDOW_CORNER_PREFERENCE")};
          return row.holds(facts);
        },
        8);
    EXPECT_TRUE(held) << "settings: " << row.settings << "geometry " << facts.Geometry.X << ","
                      << facts.Geometry.Y << " " << facts.Geometry.Width << "x"
                      << facts.Geometry.Height << "\n"
                      << facts.Type << facts.State << facts.Hints;
    processes_.pop_back();  // ends it
  }
}

// No page answers the close request in this setup. alt+F4 therefore must leave the process running
// after 2 seconds, with its window still there.
TEST_F(StartupUi, MainWindowRefusesToCloseUntilThePageAgrees) {
  TProcess& p = Start(Package("[App]\nID=kru.test.close\nName=Close Test\nDirName=app\n"));
  const std::string w = WaitWindow("Close Test", p.Pid());
  ASSERT_FALSE(w.empty());
  Keys(w, {"alt+F4"});
  EXPECT_FALSE(WaitUntil([&] { return !p.Running(); }, 2));
  EXPECT_FALSE(FindWindows("Close Test", p.Pid()).empty());
}

}  // namespace
}  // namespace kru
