// Visual styles as a person meets them: a packaged page lists and switches the styles in a
// real window under Xvfb and openbox, the window's title bar and a message dialog are read
// back with screenshots, the page's colour scheme follows a dark style, the project's style
// applies at start, and `kestrune styles` draws a picture of every style.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "shared/styles/style_palettes.h"
#include "support/startup_fixture.h"
#include "support/text.h"

namespace kru {
namespace {

using namespace test;
using nlohmann::json;

// Every style name in the order getThemes and `kestrune styles list` give them.
const std::vector<std::string> kSortedNames = {"Amakrits",
                                               "Amethyst Kamri",
                                               "Aqua Graphite",
                                               "Aqua Light Slate",
                                               "Auric",
                                               "Carbon",
                                               "Charcoal Dark Slate",
                                               "Cobalt XEMedia",
                                               "Cyan Dusk",
                                               "Cyan Night",
                                               "Emerald Light Slate",
                                               "Glossy",
                                               "Glow",
                                               "Golden Graphite",
                                               "Iceberg Classico",
                                               "Lavender Classico",
                                               "Light",
                                               "Luna",
                                               "Metropolis UI Black",
                                               "Metropolis UI Blue",
                                               "Metropolis UI Dark",
                                               "Metropolis UI Green",
                                               "Obsidian",
                                               "Onyx Blue",
                                               "Ruby Graphite",
                                               "Sapphire Kamri",
                                               "Silver",
                                               "Sky",
                                               "Slate Classico",
                                               "Smokey Quartz Kamri",
                                               "Tablet Dark",
                                               "Tablet Light",
                                               "Turquoise Gray",
                                               "Windows",
                                               "Windows10",
                                               "Windows10 Blue",
                                               "Windows10 Dark",
                                               "Windows10 Green",
                                               "Windows10 Purple",
                                               "Windows10 SlateGray"};

std::string Upper(std::string colour) {
  for (char& c : colour) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return colour;
}

std::string PaletteOf(const std::string& name, const char* TStylePalette::*field) {
  const TStylePalette* palette = FindStylePalette(name);
  return palette ? Upper(palette->*field) : "";
}

// The pixels of an image source ImageMagick reads ("x:<window>" or a file), inside a
// rectangle, as "#RRGGBB" texts row by row.
std::vector<std::string> Pixels(const std::vector<std::string>& source, int x, int y, int width,
                                int height) {
  std::vector<std::string> argv = source;
  const std::vector<std::string> crop = {"-crop",
                                         std::to_string(width) + "x" + std::to_string(height) +
                                             "+" + std::to_string(x) + "+" + std::to_string(y),
                                         "+repage",
                                         "-depth",
                                         "8",
                                         "txt:-"};
  argv.insert(argv.end(), crop.begin(), crop.end());
  std::vector<std::string> pixels;
  std::istringstream lines(Capture(argv));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto hash = line.find('#');
    if (hash != std::string::npos && hash + 7 <= line.size())
      pixels.push_back(line.substr(hash, 7));
  }
  return pixels;
}

std::vector<std::string> WindowPixels(const std::string& window, int x, int y, int width,
                                      int height) {
  return Pixels({"import", "-window", window}, x, y, width, height);
}

double Share(const std::vector<std::string>& pixels, const std::string& colour) {
  if (pixels.empty()) return 0;
  return double(std::count(pixels.begin(), pixels.end(), colour)) / double(pixels.size());
}

// WCAG contrast ratio of two "#rrggbb" colours: 1 for the same, 21 for black on white.
double Contrast(const std::string& a, const std::string& b) {
  const auto luminance = [](const std::string& c) {
    double sum = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
      const double v = std::stoi(c.substr(1 + 2 * i, 2), nullptr, 16) / 255.0;
      sum += weights[i] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return sum;
  };
  const double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The main menu bar of a window whose title bar and page are plain, read from a screenshot
// of its left part (clear of the window's edges and of the caption in a title bar): the rows
// that hold more than one colour are the bar's captions. The reading gives the most common
// colour around them and the strongest contrast of a pixel there.
struct TBarReading {
  std::string Background;
  double Contrast = 0;
};
TBarReading ReadMenuBar(const std::string& window) {
  constexpr int kWidth = 200, kHeight = 160;
  const std::vector<std::string> pixels = WindowPixels(window, 10, 0, kWidth, kHeight);
  if (pixels.size() != std::size_t(kWidth * kHeight)) return {};
  int first = -1, last = -1;
  for (int y = 0; y < kHeight; ++y) {
    const auto row = pixels.begin() + y * kWidth;
    if (std::any_of(row, row + kWidth, [&](const std::string& c) { return c != *row; })) {
      if (first < 0) first = y;
      last = y;
    }
  }
  if (first < 0) return {};
  std::map<std::string, int> counts;
  for (auto it = pixels.begin() + first * kWidth; it != pixels.begin() + (last + 1) * kWidth; ++it)
    ++counts[*it];
  TBarReading reading;
  int most = 0;
  for (const auto& [colour, count] : counts) {
    if (count > most) most = count, reading.Background = colour;
  }
  for (const auto& [colour, count] : counts)
    reading.Contrast = std::max(reading.Contrast, Contrast(reading.Background, colour));
  return reading;
}

// The background of the fixture page.
const std::string kPageColour = "#C81E64";

// Whether the page has the size `page` (a switch between the window manager's frame and the
// window's own title bar may leave the window's own borders on it: a few pixels).
bool PageSizeKept(const json& size, const json& page) {
  return std::abs(size.value("width", 0) - page.value("width", 0)) <= 4 &&
         std::abs(size.value("height", 0) - page.value("height", 0)) <= 4;
}

class Styles : public StartupUi {
 protected:
  void SetUp() override {
    StartupUi::SetUp();
    env_["XDG_CACHE_HOME"] = dir_ + "/home/cache";
    env_["XDG_CONFIG_HOME"] = dir_ + "/home/config";
    env_["LANG"] = "C.UTF-8";
  }

  // The fixture page around the real engine, with the given extra kru.ini lines.
  std::string PackPage(const std::string& settings) {
    const std::string app = KRU_FIXTURE_APP_DIR;
    return Package("[App]\nID=kru.test.styles" + std::to_string(packages_ + 1) +
                       "\nName=Styles\nDirName=site\nDynamicAppTitle=1\nWidth=640\nHeight=480\n" +
                       settings,
                   {{"WebView2LoaderWin64.dll", KRU_LOADER_PATH},
                    {"site/index.html", app + "/index.html"},
                    {"site/steps.js", app + "/steps.js"}});
  }

  std::string Caption(const std::string& window) {
    return Trimmed(Capture({"xdotool", "getwindowname", window}));
  }

  // The caption of the process's main window; a new title bar makes a new native window.
  std::string CaptionOf(pid_t pid) {
    const auto windows = FindWindows("kru-test .*", pid);
    return windows.empty() ? "" : Caption(windows.front());
  }

  // Waits until the page reported `step` and returns its result.
  json WaitStep(pid_t pid, int step, double seconds = 60) {
    const std::string prefix = "kru-test " + std::to_string(step) + " ";
    std::string caption;
    WaitUntil(
        [&] {
          caption = CaptionOf(pid);
          return caption.rfind(prefix, 0) == 0;
        },
        seconds);
    if (caption.rfind(prefix, 0) != 0) {
      ADD_FAILURE() << "the page did not report step " << step << "; caption: " << caption;
      return json();
    }
    return json::parse(caption.substr(prefix.size()), nullptr, false);
  }

  // Clicks into the page and presses n until the page reports `step`; a window that was just
  // made anew for another title bar can miss the first click and key.
  json Next(pid_t pid, int step) {
    const std::string prefix = "kru-test " + std::to_string(step) + " ";
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (CaptionOf(pid).rfind(prefix, 0) == 0) break;
      const std::string window = MainWindow(pid);
      Capture({"xdotool", "windowactivate", "--sync", window});
      Capture({"xdotool", "mousemove", "--sync", "0", "0"});
      Capture({"xdotool", "mousemove", "--window", window, "40", "120", "click", "1"});
      Capture({"xdotool", "key", "n"});
      if (WaitUntil([&] { return CaptionOf(pid).rfind(prefix, 0) == 0; }, 8)) break;
    }
    return WaitStep(pid, step, 15);
  }

  // The main window of a process; looked up anew, since a new title bar makes a new one.
  std::string MainWindow(pid_t pid) { return WaitWindow("kru-test .*", pid, 90); }

  // Whether the middle of the window shows the page (the fixture page is all kPageColour):
  // a window made anew for another title bar must show its page again, at its size.
  bool PageShown(pid_t pid, std::vector<std::string>& seen) {
    return WaitUntil(
        [&] {
          const std::string w = MainWindow(pid);
          const TGeometry box = Geometry(w);
          seen = WindowPixels(w, 20, box.Height / 3, box.Width - 40, box.Height / 3);
          return Share(seen, kPageColour) > 0.9;
        },
        20);
  }

  // Whether the top rows of the window are drawn mostly in `colour`: its own title bar.
  bool TitleBarIs(pid_t pid, const std::string& colour, std::vector<std::string>& seen) {
    return WaitUntil(
        [&] {
          const std::string w = MainWindow(pid);
          seen = WindowPixels(w, 0, 4, 400, 8);
          return Share(seen, colour) > 0.5 && FrameExtents(w)[2] == 0;
        },
        20);
  }
};

TEST_F(Styles, PageListsSwitchesAndFollowsTheStyles) {
  TProcess& p = Start(PackPage(""));
  std::string w = MainWindow(p.Pid());
  ASSERT_FALSE(w.empty());

  // A fresh start: the system style, all 39 names sorted, a light page; the window manager
  // draws the frame.
  json r = WaitStep(p.Pid(), 0);
  ASSERT_FALSE(r.is_null());
  EXPECT_EQ(r["theme"], "Windows");
  EXPECT_EQ(r["themes"], json(kSortedNames));
  EXPECT_EQ(r["dark"], false);
  EXPECT_GT(FrameExtents(w)[2], 0);

  // The lookup ignores letter case, the answer does not; unknown, empty and missing names
  // change nothing.
  r = Next(p.Pid(), 1);
  const json expected = json::parse(R"([
    {"answer": false, "theme": "Windows10 Dark"}, {"answer": true, "theme": "Windows10 Dark"},
    {"answer": false, "theme": "Windows10 Dark"}, {"answer": false, "theme": "Windows10 Dark"},
    {"answer": false, "theme": "Windows10 Dark"}, {"answer": true, "theme": "Windows"},
    {"answer": false, "theme": "Windows10 Blue"}, {"answer": true, "theme": "Windows10 Blue"}])");
  EXPECT_EQ(r["cases"], expected);
  // The page's size before the switches, which every switch keeps.
  const json page = r["before"];
  EXPECT_GT(page.value("width", 0), 600) << page;
  EXPECT_GT(page.value("height", 0), 400) << page;
  EXPECT_TRUE(PageSizeKept(r["page"], page)) << r["page"] << " after, before " << page;
  // The window now draws its own title bar in the style's colour.
  std::vector<std::string> seen;
  EXPECT_TRUE(TitleBarIs(p.Pid(), PaletteOf("Windows10 Blue", &TStylePalette::Title), seen))
      << (seen.empty() ? "no pixels" : seen.front());

  EXPECT_TRUE(PageShown(p.Pid(), seen)) << (seen.empty() ? "no pixels" : seen.front());

  // A dark style makes the page dark. After each switch the page keeps its size and shows.
  r = Next(p.Pid(), 2);
  EXPECT_EQ(r["set"], true);
  EXPECT_EQ(r["dark"], true);
  EXPECT_TRUE(PageSizeKept(r["page"], page)) << r["page"] << " after, before " << page;
  EXPECT_TRUE(TitleBarIs(p.Pid(), PaletteOf("Windows10 Dark", &TStylePalette::Title), seen))
      << (seen.empty() ? "no pixels" : seen.front());
  EXPECT_TRUE(PageShown(p.Pid(), seen)) << (seen.empty() ? "no pixels" : seen.front());

  // A light style.
  r = Next(p.Pid(), 3);
  EXPECT_EQ(r["set"], true);
  EXPECT_EQ(r["dark"], false);
  EXPECT_TRUE(PageSizeKept(r["page"], page)) << r["page"] << " after, before " << page;
  EXPECT_TRUE(TitleBarIs(p.Pid(), PaletteOf("Light", &TStylePalette::Title), seen))
      << (seen.empty() ? "no pixels" : seen.front());
  EXPECT_TRUE(PageShown(p.Pid(), seen)) << (seen.empty() ? "no pixels" : seen.front());

  // Back to the system style: the system's preference and the window manager's frame.
  r = Next(p.Pid(), 4);
  EXPECT_EQ(r["set"], true);
  EXPECT_EQ(r["dark"], false);
  EXPECT_EQ(r["theme"], "Windows");
  EXPECT_TRUE(PageSizeKept(r["page"], page)) << r["page"] << " after, before " << page;
  EXPECT_TRUE(WaitUntil([&] { return FrameExtents(MainWindow(p.Pid()))[2] > 0; }, 20));
  EXPECT_TRUE(PageShown(p.Pid(), seen)) << (seen.empty() ? "no pixels" : seen.front());
  EXPECT_TRUE(p.Running());
}

TEST_F(Styles, ProjectStyleAppliesAtStartAndAnUnknownOneIsReported) {
  // Known, in any letter case: the application starts in it.
  {
    TProcess& p = Start(PackPage("Theme=windows10 green\n"));
    const std::string w = MainWindow(p.Pid());
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(WaitStep(p.Pid(), 0)["theme"], "Windows10 Green");
    std::vector<std::string> seen;
    EXPECT_TRUE(TitleBarIs(p.Pid(), PaletteOf("Windows10 Green", &TStylePalette::Title), seen))
        << (seen.empty() ? "no pixels" : seen.front());
    processes_.pop_back();
  }
  // Unknown: the error dialog first, then the application in the system style.
  TProcess& p = Start(PackPage("Theme=No Such Style\n"));
  const std::string dialog = WaitWindow(".*", p.Pid(), 60);
  ASSERT_FALSE(dialog.empty());
  EXPECT_EQ(Caption(dialog).rfind("kru-test", 0), std::string::npos)
      << "the application started before the dialog";
  EXPECT_EQ(Prop(dialog, "_NET_WM_WINDOW_TYPE").find("DIALOG") != std::string::npos, true);
  Keys(dialog, {"Return"});
  const std::string w = MainWindow(p.Pid());
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(WaitStep(p.Pid(), 0)["theme"], "Windows");
  EXPECT_GT(FrameExtents(w)[2], 0);
}

TEST_F(Styles, StartUpWindowsTakeTheStyle) {
  const struct {
    const char* window;
    const char* settings;
    const char* style;
    std::string loader;
  } rows[] = {
      // Without the engine the start-up asks whether to install it: a message dialog.
      {"Confirm", "", "Windows10 Purple", kEmptyLoader},
      // The password window, titled with the application's name.
      {"Guarded", "Password=secret\n", "Sky", kGoodLoader},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.window);
    const std::string exe =
        Package("[App]\nID=kru.test.styledwindow" + std::to_string(++n) +
                    "\nName=Guarded\nDirName=app\nTheme=" + row.style + "\n" + row.settings,
                {{"WebView2LoaderWin64.dll", row.loader}});
    TProcess& p = Start(exe);
    const std::string window = WaitWindow(row.window, p.Pid());
    ASSERT_FALSE(window.empty());
    const TGeometry box = Geometry(window);
    std::vector<std::string> title, body;
    EXPECT_TRUE(WaitUntil(
        [&] {
          // A band inside the title bar, clear of the resize border around it.
          title = WindowPixels(window, 8, 8, box.Width - 16, 6);
          body = WindowPixels(window, 0, 0, box.Width, box.Height);
          return Share(title, PaletteOf(row.style, &TStylePalette::Title)) > 0.5 &&
                 Share(body, PaletteOf(row.style, &TStylePalette::Window)) > 0.15;
        },
        20))
        << (title.empty() ? "no pixels" : title.front() + " " + body[body.size() / 2]);
    // The window draws its own frame; the window manager draws none.
    EXPECT_EQ(FrameExtents(window)[2], 0);
    processes_.pop_back();
  }
}

// The dark styles named in kru.ini or set by the page: the menu bar's captions stand out
// from its background as clearly as readable text must (a contrast of 4.5 at least).
TEST_F(Styles, MenuBarCaptionsAreReadableInDarkStyles) {
  const std::vector<std::string> dark = {"Windows10 Dark", "Metropolis UI Dark", "Obsidian",
                                         "Tablet Dark"};
  const std::string app = KRU_FIXTURE_APP_DIR;
  const auto pack = [&](const std::string& theme) {
    return Package("[App]\nID=kru.test.menubar" + std::to_string(packages_ + 1) +
                       "\nName=Menu Bar\nDirName=site\nDynamicAppTitle=1\nWidth=640\n"
                       "Height=480\n" +
                       (theme.empty() ? "" : "Theme=" + theme + "\n"),
                   {{"WebView2LoaderWin64.dll", KRU_LOADER_PATH},
                    {"site/index.html", app + "/menubar.html"},
                    {"site/menubar.js", app + "/menubar.js"}});
  };
  const auto expectReadable = [&](pid_t pid, const std::string& style) {
    SCOPED_TRACE(style);
    const std::string window = WaitWindow("kru-menu " + style, pid, 90);
    ASSERT_FALSE(window.empty()) << "the page did not reach " << style;
    TBarReading bar;
    EXPECT_TRUE(WaitUntil(
        [&] {
          // A new title bar makes a new native window.
          const auto windows = FindWindows("kru-menu " + style, pid);
          bar = windows.empty() ? TBarReading{} : ReadMenuBar(windows.front());
          return bar.Contrast >= 4.5;
        },
        20))
        << "bar " << bar.Background << ", contrast " << bar.Contrast;
  };

  for (const std::string& style : dark) {
    TProcess& p = Start(pack(style));
    expectReadable(p.Pid(), style);
    processes_.pop_back();
  }

  TProcess& p = Start(pack(""));
  expectReadable(p.Pid(), "Windows");
  for (const std::string& style : dark) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      const auto windows = FindWindows("kru-menu .*", p.Pid());
      if (windows.empty() || Caption(windows.front()) == "kru-menu " + style) break;
      Capture({"xdotool", "windowactivate", "--sync", windows.front()});
      Capture({"xdotool", "mousemove", "--window", windows.front(), "300", "300", "click", "1"});
      Capture({"xdotool", "key", "n"});
      if (WaitUntil([&] { return !FindWindows("kru-menu " + style, p.Pid()).empty(); }, 8)) break;
    }
    expectReadable(p.Pid(), style);
  }
}

TEST_F(Styles, KestruneListsAndDrawsEveryStyle) {
  int code = -1;
  const std::string list = Capture({KRU_KESTRUNE_PATH, "styles", "list"}, &code);
  EXPECT_EQ(code, 0);
  std::vector<std::string> names;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  EXPECT_EQ(names, kSortedNames);

  const std::string folder = dir_ + "/previews";
  const std::string output =
      Capture({KRU_KESTRUNE_PATH, "styles", "preview", "--all", "-o", folder}, &code);
  ASSERT_EQ(code, 0) << output;
  for (const TStylePalette& palette : StylePalettes()) {
    SCOPED_TRACE(palette.Name);
    const std::string file = folder + "/" + palette.Name + ".png";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(Trimmed(Capture({"identify", "-format", "%w %h %m", file})), "320 200 PNG");
    // Title bar, window and the OK button (75 x 25 at 30, 45 above the bottom edge).
    EXPECT_EQ(Pixels({"convert", file}, 6, 6, 1, 1),
              std::vector<std::string>{Upper(palette.Title)});
    EXPECT_EQ(Pixels({"convert", file}, 250, 120, 1, 1),
              std::vector<std::string>{Upper(palette.Window)});
    EXPECT_EQ(Pixels({"convert", file}, 40, 200 - 45 + 5, 1, 1),
              std::vector<std::string>{Upper(palette.Control)});
  }

  // One style by name, in any letter case; the system style and unknown names have none.
  const std::string one = dir_ + "/sky.png";
  Capture({KRU_KESTRUNE_PATH, "styles", "preview", "sky", "-o", one}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(one));
  const struct {
    const char* name;
    const char* message;
  } refused[] = {{"Windows", "Not available \"Windows\" preview."},
                 {"No Such Style", "Style 'No Such Style' not found"}};
  for (const auto& row : refused) {
    const TRunResult run = Shell(Quote(KRU_KESTRUNE_PATH) + " styles preview " + Quote(row.name) +
                                 " -o " + Quote(dir_ + "/refused.png"));
    EXPECT_EQ(run.ExitCode, 1) << row.name;
    EXPECT_NE(run.Output.find(row.message), std::string::npos) << run.Output;
    EXPECT_FALSE(fs::exists(dir_ + "/refused.png"));
  }
}

TEST(StyleSheets, EveryStyleSheetParses) {
  gtk_init_check(nullptr, nullptr);
  for (const TStylePalette& palette : StylePalettes()) {
    for (bool menus : {true, false}) {
      GtkCssProvider* provider = gtk_css_provider_new();
      GError* error = nullptr;
      const std::string sheet = StyleSheet(palette, menus);
      EXPECT_TRUE(gtk_css_provider_load_from_data(provider, sheet.c_str(), -1, &error))
          << palette.Name << ": " << (error ? error->message : "");
      g_clear_error(&error);
      g_object_unref(provider);
    }
  }
}

}  // namespace
}  // namespace kru
