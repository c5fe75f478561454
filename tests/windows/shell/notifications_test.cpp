// Notifications as balloons of a notification-area icon of their own: shown, and a click on
// the balloon (the notification area's notice to the icon's window) reporting the name of
// the one shown last.

#include <gtest/gtest.h>
#include <windows.h>
// Needs windows.h first.
#include <shellapi.h>

#include "platform/system/desktop_notifications.h"
#include "platform/win32/system/notify_icon.h"
#include "test_window.h"

namespace kru {
namespace {

TEST(DesktopNotifications, ABalloonClickReportsTheNotificationShownLast) {
  std::vector<std::string> clicked;
  TIconImage icon;
  icon.Width = icon.Height = 2;
  icon.RowStride = 8;
  icon.Channels = 4;
  icon.HasAlpha = true;
  icon.Pixels = std::string(16, '\x7F');
  {
    TDesktopNotifications notifications("Shell test app", icon,
                                        [&](const std::string& name) { clicked.push_back(name); });
    EXPECT_TRUE(notifications.Present("first", "Title", "Body"));
    EXPECT_TRUE(notifications.Present("second", "", ""));
    HWND window =
        ::FindWindowExW(nullptr, nullptr, win32::TNotifyIcon::kWindowClass, L"Shell test app");
    ASSERT_NE(window, nullptr);
    ::PostMessageW(window, win32::TNotifyIcon::kIconMessage, 0, NIN_BALLOONUSERCLICK);
    EXPECT_TRUE(test::PumpUntil([&] { return !clicked.empty(); }));
    EXPECT_EQ(clicked, std::vector<std::string>{"second"});
  }
  EXPECT_EQ(::FindWindowExW(nullptr, nullptr, win32::TNotifyIcon::kWindowClass, L"Shell test app"),
            nullptr);
}

}  // namespace
}  // namespace kru
