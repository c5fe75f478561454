// The menu bar and the tray icon as a person meets them: a fixture application (app/) packed
// with kestrune around the real runtime and engine, in a real window under its own display.
// The page sets its menus at load and reports the replies in the document title, which the
// window caption follows (App/DynamicAppTitle=1); click events put "<event> <id> <count>"
// there. The tray tests run the application on a private session bus of their own.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/dbus.h"
#include "support/files.h"
#include "support/packed_app.h"
#include "support/text.h"
#include "support/windows.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace test;

class Menus : public ::testing::Test {
 protected:
  void SetUp() override { env_ = HomeEnvironment(dir_ / "home"); }
  void TearDown() override {
    app_.reset();
    watcher_.reset();
    bus_.reset();
  }

  fs::path Pack(const std::string& scenario) {
    const fs::path exe = dir_ / ("MenusApp-" + scenario);
    const TRunResult packed =
        PackApp({"[App]\r\nID=kru.test.menus\r\nName=Menus Test\r\nDirName=site\r\n"
                 "DynamicAppTitle=1\r\nWidth=640\r\nHeight=480\r\n" +
                     extraIni_,
                 KRU_FIXTURE_APP_DIR,
                 {{"site/scenario.js", "window.KRU_SCENARIO = \"" + scenario + "\";\n"}}},
                exe);
    EXPECT_EQ(packed.ExitCode, 0) << packed.Output;
    return exe;
  }

  // A private session bus, optionally with our StatusNotifierWatcher on it.
  void StartBus(bool withWatcher) {
    bus_ = std::make_unique<TPrivateBus>(dir_ / "bus");
    ASSERT_TRUE(bus_->WaitReady(20)) << "no bus";
    address_ = bus_->Address();
    env_["DBUS_SESSION_BUS_ADDRESS"] = address_;
    if (!withWatcher) return;
    watcher_ = std::make_unique<TProcess>(
        std::vector<std::string>{KRU_WATCHER_PATH, (dir_ / "watcher.log").string()}, env_);
    ASSERT_TRUE(WaitUntil([&] { return Has(WatcherLog(), "watching"); }, 20)) << "no watcher";
  }
  std::string WatcherLog() {
    std::error_code ignored;
    return fs::exists(dir_ / "watcher.log", ignored) ? ReadAll(dir_ / "watcher.log") : "";
  }

  // Starts the application and waits for the page's report.
  json Start(const std::string& scenario) {
    app_ = StartApp(Pack(scenario), env_);
    WaitUntil([&] { return !Window().empty() || !app_->Running(); }, 90);
    EXPECT_FALSE(Window().empty()) << "the application showed no window";
    std::string caption;
    WaitUntil(
        [&] {
          caption = Caption();
          return caption.rfind("ready ", 0) == 0 || !app_->Running();
        },
        90);
    if (caption.rfind("ready ", 0) != 0) {
      ADD_FAILURE() << "the page did not report; caption: " << caption;
      return json();
    }
    return json::parse(caption.substr(6), nullptr, false);
  }

  std::string Window() {
    if (window_.empty()) {
      const auto ids = FindWindows(".*", app_->Pid());
      if (!ids.empty()) window_ = ids.front();
    }
    return window_;
  }
  std::string Caption() { return Window().empty() ? "" : WindowName(Window()); }
  bool WaitCaption(const std::string& caption, double seconds = 20) {
    return WaitUntil([&] { return Caption() == caption; }, seconds);
  }
  bool Viewable() { return Has(Capture({"xwininfo", "-id", Window()}), "IsViewable"); }
  bool Activate() {
    return WaitUntil(
        [&] {
          Capture({"xdotool", "windowactivate", "--sync", Window()});
          return Viewable() && Trimmed(Capture({"xdotool", "getactivewindow"})) == Window();
        },
        15);
  }
  void Key(const std::string& key) { Capture({"xdotool", "key", "--delay", "150", key}); }
  void ClickAt(int x, int y) {
    Capture({"xdotool", "mousemove", "--window", Window(), std::to_string(x), std::to_string(y),
             "sleep", "0.3", "click", "1"});
  }
  // The window's client area on the screen (menus over it included) as raw RGB.
  std::string GrabClient() {
    const TGeometry box = Geometry(Window());
    const std::string crop = std::to_string(box.Width) + "x" + std::to_string(box.Height) + "+" +
                             std::to_string(box.X) + "+" + std::to_string(box.Y);
    const fs::path grab = dir_ / "grab.rgb";
    fs::remove(grab);
    Capture({"import", "-window", "root", "-crop", crop, "+repage", "-depth", "8",
             "rgb:" + grab.string()});
    return fs::exists(grab) ? ReadAll(grab) : "";
  }
  // The client area once it has stayed the same for a while and differs from `unlike`: a
  // popup can be mapped a good moment before it is painted on a slow machine.
  std::string SettledClient(const std::string& unlike) {
    std::string settled, now;
    auto since = std::chrono::steady_clock::now();
    WaitUntil(
        [&] {
          now = GrabClient();
          if (now.empty() || now == unlike || now != settled) {
            settled = now;
            since = std::chrono::steady_clock::now();
            return false;
          }
          return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(800);
        },
        30);
    return now == settled ? now : "";
  }
  // Whether the client area comes to show `expected`.
  bool ClientBecomes(const std::string& expected) {
    return WaitUntil([&] { return GrabClient() == expected; }, 20);
  }

  // A method of the application's tray item, called as the tray host calls it.
  std::string CallItem(const std::string& name, const std::string& path, const std::string& method,
                       const std::vector<std::string>& args, int* exitCode = nullptr) {
    std::vector<std::string> argv = {"gdbus", "call",          "--address", address_,   "--dest",
                                     name,    "--object-path", path,        "--method", method};
    argv.insert(argv.end(), args.begin(), args.end());
    return Capture(argv, exitCode);
  }

  // The tray item's bus name, as the watcher logged its registration.
  std::string TrayItem() {
    std::string item;
    WaitUntil(
        [&] {
          const std::string log = WatcherLog();
          const auto at = log.find("registered ");
          if (at == std::string::npos) return false;
          item = Trimmed(log.substr(at + 11, log.find('\n', at) - at - 11));
          return true;
        },
        20);
    return item;
  }

  // Hides the window to the tray and brings it back twice; it must come back exactly where
  // and as large as it was, as X reports it.
  void ExpectTrayRoundTripsKeepTheWindow() {
    StartBus(true);
    json r = Start("tray");
    ASSERT_FALSE(r.is_null());
    const std::string item = TrayItem();
    ASSERT_FALSE(item.empty()) << WatcherLog();
    ASSERT_TRUE(Activate());
    Capture({"xdotool", "windowmove", "--sync", Window(), "351", "300"});
    TGeometry before;
    // Settled once two readings agree.
    WaitUntil(
        [&] {
          const TGeometry now = Geometry(Window());
          const bool same = now.X == before.X && now.Y == before.Y && now.Width == before.Width;
          before = now;
          return same;
        },
        10);
    for (int round = 1; round <= 2; ++round) {
      CallItem(item, "/MenuBar", "com.canonical.dbusmenu.Event", {"1", "clicked", "<0>", "0"});
      ASSERT_TRUE(WaitUntil([&] { return !Viewable(); }, 20)) << "round " << round;
      CallItem(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"0", "0"});
      ASSERT_TRUE(WaitUntil([&] { return Viewable(); }, 20)) << "round " << round;
      TGeometry after;
      WaitUntil(
          [&] {
            after = Geometry(Window());
            return after.X == before.X && after.Y == before.Y;
          },
          10);
      EXPECT_EQ(after.X, before.X) << "round " << round;
      EXPECT_EQ(after.Y, before.Y) << "round " << round;
      EXPECT_EQ(after.Width, before.Width) << "round " << round;
      EXPECT_EQ(after.Height, before.Height) << "round " << round;
    }
  }

  std::string extraIni_;
  TTempDir dir_{"kru-menus"};
  std::map<std::string, std::string> env_;
  std::string address_;
  std::unique_ptr<TPrivateBus> bus_;
  std::unique_ptr<TProcess> watcher_, app_;
  std::string window_;
};

TEST_F(Menus, MainMenuBarOpensWithMouseAndAccessKeysAndReportsClicks) {
  json r = Start("mainMenu");
  ASSERT_FALSE(r.is_null());
  const json failures = {{"missing", {{"rejected", "Missing menu items"}}},
                         {"updateEmpty", {{"rejected", "No menu items"}}},
                         {"notJson", {{"rejected", "Wrong menu items JSON"}}},
                         {"object", {{"rejected", "Wrong menu items JSON"}}},
                         {"noCaption", {{"rejected", "Wrong menu item JSON"}}},
                         {"notObject", {{"rejected", "Wrong menu item JSON"}}},
                         {"badEnabled", {{"rejected", "Wrong menu item JSON"}}},
                         {"afterBad", {{"rejected", "No menu items"}}},
                         {"missingId", {{"rejected", "Missing item ID"}}},
                         {"wrongId", {{"rejected", "Wrong item ID"}}},
                         {"minusOne", {{"rejected", "Wrong item ID"}}},
                         {"beyond", {{"rejected", "Wrong item ID"}}},
                         {"badEnabled2", {{"rejected", "Wrong enabled value"}}}};
  for (const auto& [key, expected] : failures.items()) EXPECT_EQ(r[key], expected) << key;
  for (const char* key : {"first", "keeps", "empty", "set", "noSuchId", "update", "disable",
                          "missingImage", "folderImage", "textImage"}) {
    EXPECT_EQ(r[key], true) << key << ": " << r;
  }

  // The bar shows its images and the greyed item; a person can look at it.
  ASSERT_TRUE(Activate());
  Capture(
      {"import", "-window", "root", (fs::path(::testing::TempDir()) / "menus-bar.png").string()});

  // The mouse: File opens, Open is clicked.
  ClickAt(20, 10);
  ClickAt(40, 42);
  EXPECT_TRUE(WaitCaption("main 11 1")) << Caption();

  // Access keys through three levels: Alt+F, M(ore), D(eep), L(eaf).
  ASSERT_TRUE(Activate());
  for (const char* key : {"alt+f", "m", "d", "l"}) Key(key);
  EXPECT_TRUE(WaitCaption("main 1311 2")) << Caption();

  // The updated caption E&dit2 answers to Alt+D; the id "abc" is reported as 0.
  ASSERT_TRUE(Activate());
  for (const char* key : {"alt+d", "z"}) Key(key);
  EXPECT_TRUE(WaitCaption("main 0 3")) << Caption();

  // The disabled item and the submenu holder with an empty submenu report nothing.
  ASSERT_TRUE(Activate());
  for (const char* key : {"alt+f", "m"}) Key(key);
  // The open menus show the separator, the images and the greyed item.
  Capture(
      {"import", "-window", "root", (fs::path(::testing::TempDir()) / "menus-open.png").string()});
  for (const char* key : {"g", "Escape", "Escape", "Escape"}) Key(key);
  ASSERT_TRUE(Activate());
  for (const char* key : {"alt+f", "o"}) Key(key);
  EXPECT_TRUE(WaitCaption("main 11 4")) << Caption();
}

// Shortcuts click their items from the keyboard while the page's text box has the focus: the
// key goes to the menu, not to the page (F5 does not reload it); a disabled item and a
// shortcut taken by an earlier item do nothing. A shortcut that is no shortcut is refused.
TEST_F(Menus, ShortcutsClickTheirItemsWhileThePageHasTheFocus) {
  json r = Start("shortcuts");
  ASSERT_FALSE(r.is_null());
  const std::string bad = r["bad"].value("rejected", "");
  EXPECT_EQ(bad.rfind("Wrong menu shortcut \"Ctrl+Sve\": ", 0), 0u) << r;
  EXPECT_EQ(r["set"], true) << r;

  ASSERT_TRUE(Activate());
  ClickAt(300, 300);  // into the page's text box
  Key("ctrl+s");
  EXPECT_TRUE(WaitCaption("main 101 1")) << Caption();
  Key("ctrl+shift+n");
  EXPECT_TRUE(WaitCaption("main 102 2")) << Caption();
  Key("F5");
  EXPECT_TRUE(WaitCaption("main 104 3")) << Caption();
  Key("ctrl+o");
  Key("ctrl+s");
  EXPECT_TRUE(WaitCaption("main 101 4")) << Caption();
  EXPECT_EQ(WindowName(Window()), "main 101 4");

  // The open menu shows the shortcuts beside the captions; a person can look at it.
  Key("alt+f");
  Capture({"import", "-window", "root",
           (fs::path(::testing::TempDir()) / "menus-shortcuts.png").string()});
  Key("Escape");
}

// An item with an empty "items" list looks like a plain item: the open menu is drawn pixel
// for pixel as the same menu with a leaf in its place (no submenu arrow).
TEST_F(Menus, ItemWithEmptyItemsLooksLikeAPlainItem) {
  json r = Start("emptyItems");
  ASSERT_FALSE(r.is_null());
  EXPECT_EQ(r, (json{{"set", true}}));
  ASSERT_TRUE(Activate());
  // The pointer is kept off the menu, so that no item is highlighted under it.
  const TGeometry box = Geometry(Window());
  Capture({"xdotool", "mousemove", "--window", Window(), std::to_string(box.Width - 5),
           std::to_string(box.Height - 5)});
  const std::string closed = SettledClient("");
  Key("alt+l");
  const std::string withLeaf = SettledClient(closed);
  // Alpha's access key: the page swaps in the menu whose "Same" has "items": [].
  Key("a");
  ASSERT_TRUE(WaitCaption("swapped 51")) << Caption();
  ASSERT_TRUE(Activate());
  EXPECT_TRUE(ClientBecomes(closed)) << "the page or the bar changed";
  Key("alt+l");
  ASSERT_FALSE(withLeaf.empty());
  EXPECT_TRUE(ClientBecomes(withLeaf)) << "the item with an empty list is drawn differently";
  Key("Escape");
}

TEST_F(Menus, HostileMenusAreAnsweredQuickly) {
  json r = Start("hostile");
  ASSERT_FALSE(r.is_null());
  EXPECT_EQ(r["huge"], true);
  EXPECT_EQ(r["deep"], (json{{"rejected", "Wrong menu items JSON"}}));
  EXPECT_EQ(r["bigCaption"], true);
  EXPECT_EQ(r["bigId"], true);
  EXPECT_EQ(r["tray"], true);
  EXPECT_EQ(r["hello"], "2025.20");
}

// The notification-area icon as a StatusNotifierItem: it registers with the watcher, its
// menu layout follows the page, Activate and menu clicks reach the page, minimizing hides
// the window until the icon is clicked, and hiding the icon unregisters it.
TEST_F(Menus, TrayIconOnStatusNotifierWatcher) {
  StartBus(true);
  json r = Start("tray");
  ASSERT_FALSE(r.is_null());
  EXPECT_EQ(r, (json{{"set", true}, {"update", true}, {"show", true}, {"showAgain", true}}));
  std::string item;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::string log = WatcherLog();
        const auto at = log.find("registered ");
        if (at == std::string::npos) return false;
        item = Trimmed(log.substr(at + 11, log.find('\n', at) - at - 11));
        return true;
      },
      20))
      << WatcherLog();
  EXPECT_EQ(WatcherLog().find("registered ", WatcherLog().find("registered ") + 1),
            std::string::npos)
      << "registered twice: " << WatcherLog();

  const std::string layout =
      CallItem(item, "/MenuBar", "com.canonical.dbusmenu.GetLayout", {"0", "--", "-1", "@as []"});
  for (const char* part :
       {"'label': <'_Minimize'>", "'type': <'separator'>", "'label': <'_Options'>",
        "'children-display': <'submenu'>", "'label': <'_Loud'>", "'icon-data': <",
        "'label': <'Off'>", "'enabled': <false>", "'label': <'_Hide icon'>"}) {
    EXPECT_TRUE(Has(layout, part)) << part << " in " << layout;
  }
  // An item with an empty "items" list is exported as a plain item (id 7, the last).
  const std::string nothing =
      CallItem(item, "/MenuBar", "com.canonical.dbusmenu.GetLayout", {"7", "--", "0", "@as []"});
  EXPECT_TRUE(Has(nothing, "'label': <'_Nothing'>")) << nothing;
  EXPECT_FALSE(Has(nothing, "children-display")) << nothing;
  EXPECT_TRUE(Has(CallItem(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                           {"org.kde.StatusNotifierItem", "ToolTip"}),
                  "Menus Test"));

  CallItem(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"0", "0"});
  EXPECT_TRUE(WaitCaption("icon - 1")) << Caption();

  // Menu ids are the layout's: Minimize is 1, Options 3, Loud 4, Off 5, Hide icon 6.
  CallItem(item, "/MenuBar", "com.canonical.dbusmenu.Event", {"5", "clicked", "<0>", "0"});
  CallItem(item, "/MenuBar", "com.canonical.dbusmenu.Event", {"4", "clicked", "<0>", "0"});
  EXPECT_TRUE(WaitCaption("tray 331 2")) << Caption();
  // The page's update after that click shows in the exported menu.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return Has(CallItem(item, "/MenuBar", "com.canonical.dbusmenu.GetLayout",
                            {"5", "--", "0", "@as []"}),
                   "{'label': <'On'>, 'enabled': <true>}");
      },
      20));
  // The icon is the window's icon, or the runtime's default, in several sizes.
  EXPECT_TRUE(Has(CallItem(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                           {"org.kde.StatusNotifierItem", "IconPixmap"}),
                  "(16, 16, [byte"));

  // Minimize hides the window from the task list; a click on the icon brings it back.
  CallItem(item, "/MenuBar", "com.canonical.dbusmenu.Event", {"1", "clicked", "<0>", "0"});
  EXPECT_TRUE(WaitUntil([&] { return !Viewable(); }, 20)) << "the window is still mapped";
  EXPECT_FALSE(Has(Prop("root", "_NET_CLIENT_LIST"), Window()));
  CallItem(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"0", "0"});
  EXPECT_TRUE(WaitUntil([&] { return Viewable(); }, 20)) << "the window did not come back";
  EXPECT_TRUE(WaitCaption("icon - 4")) << Caption();

  CallItem(item, "/MenuBar", "com.canonical.dbusmenu.Event", {"6", "clicked", "<0>", "0"});
  EXPECT_TRUE(WaitUntil([&] { return Has(WatcherLog(), "unregistered " + item); }, 20))
      << WatcherLog();
}

TEST_F(Menus, TrayRestoreKeepsTheWindowWhereItWas) {
  ExpectTrayRoundTripsKeepTheWindow();
}

// A style draws its own title bar (with invisible margins around the window).
TEST_F(Menus, TrayRestoreKeepsTheStyledWindowWhereItWas) {
  extraIni_ = "Theme=Windows10 Dark\r\n";
  ExpectTrayRoundTripsKeepTheWindow();
}

// Without a watcher the icon goes to the classic tray: a left click reaches the page, a right
// click opens the menu.
TEST_F(Menus, TrayIconInClassicTray) {
  if (Capture({"sh", "-c", "command -v trayer"}).empty()) {
    GTEST_SKIP() << "trayer is not installed: the classic tray cannot be tested here";
  }
  StartBus(false);
  TProcess trayer({"trayer", "--edge", "top", "--align", "left", "--widthtype", "request",
                   "--height", "32", "--iconspacing", "0"},
                  env_);
  std::string tray;
  WaitUntil(
      [&] {
        tray = Trimmed(Capture({"sh", "-c", "xdotool search --class trayer | head -n1"}));
        return !tray.empty();
      },
      20);
  if (tray.empty()) GTEST_SKIP() << "trayer did not come up on this display";
  json r = Start("tray");
  ASSERT_FALSE(r.is_null());
  EXPECT_EQ(r["show"], true);
  const TGeometry before = Geometry(tray);
  // The icon is docked when the tray grows to take it.
  WaitUntil([&] { return Geometry(tray).Width > before.Width; }, 10);
  const TGeometry at = Geometry(tray);
  const std::string x = std::to_string(at.X + at.Width - 12);
  const std::string y = std::to_string(at.Y + at.Height / 2);
  Capture({"xdotool", "mousemove", "--sync", x, y, "click", "1"});
  EXPECT_TRUE(WaitCaption("icon - 1")) << Caption();

  // A right click opens the menu; its access key M(inimize) hides the window, and a left
  // click on the icon brings it back.
  bool minimized = false;
  for (int attempt = 0; attempt < 4 && !minimized; ++attempt) {
    Capture({"xdotool", "mousemove", "--sync", x, y, "click", "3", "sleep", "1", "key", "m"});
    minimized = WaitCaption("tray 31 2", 5);
  }
  EXPECT_TRUE(minimized) << Caption();
  EXPECT_TRUE(WaitUntil([&] { return !Viewable(); }, 20)) << "the window is still mapped";
  Capture({"xdotool", "mousemove", "--sync", x, y, "click", "1"});
  EXPECT_TRUE(WaitUntil([&] { return Viewable(); }, 20)) << "the window did not come back";
  EXPECT_TRUE(WaitCaption("icon - 3")) << Caption();
}

}  // namespace
}  // namespace kru
