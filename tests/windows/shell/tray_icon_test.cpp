// The tray icon: shown in Wine's notification area with the title as its tooltip, a left
// click raising OnClick and its menu reporting the chosen item.

#include "platform/tray/tray_icon.h"

#include <gtest/gtest.h>

#include "platform/win32/system/notify_icon.h"
#include "platform/win32/system/wide_text.h"
#include "platform/win32/ui/win32_handles.h"
#include "test_window.h"

namespace kru {
namespace {

// The hidden window that receives the icon's events, by its title (the tooltip).
HWND IconWindow(const std::string& title) {
  return ::FindWindowExW(nullptr, nullptr, win32::TNotifyIcon::kWindowClass,
                         win32::Widen(title).c_str());
}

// Moves the pointer onto the icon: Wine shows the notification area in a window of its own on
// a display without a tray of the desktop, and the icon is its only one, in its first place.
constexpr const char* kTrayIcon =
    "search --sync --onlyvisible --name 'Wine System Tray' mousemove --window %1 10 10";

struct TrayIconTest : ::testing::Test {
  test::TTestWindow Window;
  TTrayIcon Tray{NativeWindowOf(Window.Handle()), [] { return std::string("Tray test"); }};
  int Clicks = 0;
  std::vector<std::int32_t> Chosen;

  void SetUp() override {
    Tray.OnClick = [this] { ++Clicks; };
    Tray.OnMenuItemClick = [this](std::int32_t tag) { Chosen.push_back(tag); };
  }
};

TEST_F(TrayIconTest, ShowsWithTheTitleAsTooltipUntilHidden) {
  EXPECT_FALSE(Tray.Reachable());
  Tray.SetVisible(true);
  EXPECT_TRUE(Tray.Visible());
  EXPECT_TRUE(Tray.Reachable());
  EXPECT_NE(IconWindow("Tray test"), nullptr);
  Tray.SetVisible(false);
  EXPECT_FALSE(Tray.Reachable());
  EXPECT_EQ(IconWindow("Tray test"), nullptr);
}

TEST_F(TrayIconTest, ALeftClickRaisesOnClick) {
  if (test::XdotoolPath().empty()) GTEST_SKIP() << "no xdotool";
  Tray.SetVisible(true);
  ASSERT_TRUE(Tray.Reachable());
  ASSERT_TRUE(test::Xdotool(std::string(kTrayIcon) + " click 1"));
  EXPECT_TRUE(test::PumpUntil([&] { return Clicks == 1; }));
  EXPECT_TRUE(Chosen.empty());
}

TEST_F(TrayIconTest, ARightClickOpensTheMenuWhoseItemsReportTheirTags) {
  if (test::XdotoolPath().empty()) GTEST_SKIP() << "no xdotool";
  TTrayMenuEntry show{5, "&Show", true, true};
  TTrayMenuEntry off{6, "Off", false, true};
  TTrayMenuEntry quit{8, "&Quit", true, true};
  Tray.SetMenu({show, off, {0, "-"}, quit});
  Tray.SetVisible(true);
  // The menu is made anew on each click: it is found by its window.
  std::future<bool> clicked = std::async(std::launch::async, [] {
    HMENU menu = nullptr;
    test::PumpUntil([&] {
      HWND popup = ::FindWindowW(L"#32768", nullptr);
      if (popup != nullptr && ::IsWindowVisible(popup)) {
        menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
      }
      return menu != nullptr;
    });
    return menu != nullptr && test::ClickMenuItemOnceShown(menu, 3).get();
  });
  ASSERT_TRUE(test::Xdotool(std::string(kTrayIcon) + " click 3"));
  EXPECT_TRUE(test::PumpUntil([&] { return !Chosen.empty(); }));
  EXPECT_TRUE(clicked.get());
  EXPECT_EQ(Chosen, std::vector<std::int32_t>{8});
  EXPECT_EQ(Clicks, 0);
}

}  // namespace
}  // namespace kru
