// The window's menu bar as a person meets it: the items the entries make (read back from the
// window's menu), a click on an item (with xdotool on the X display) reporting its tag, and
// items changed in place.

#include "platform/ui/menu_bar.h"

#include <gtest/gtest.h>

#include "platform/ui/browser_area.h"
#include "platform/win32/system/wide_text.h"
#include "platform/win32/ui/win32_handles.h"
#include "test_window.h"

namespace kru {
namespace {

// The names the entries are updated by.
char kFile, kOpen, kExit;

// File holds Open, a separator, the disabled Exit and a Recent submenu. Tags 7, 3 and 11 come back
// in the click tests, and the cases below show Ctrl+O, Shift+Alt+F5 and Exit's disabled state that
// these flags give.
std::vector<TMenuBarEntry> SampleEntries() {
  TMenuBarEntry open{&kOpen, 7, "&Open", true, true, nullptr, "O", true};
  TMenuBarEntry separator{nullptr, 0, "-"};
  TMenuBarEntry exit{&kExit, 9, "E&xit", false, true, nullptr, "Q", true};
  TMenuBarEntry recent{nullptr, 0, "&Recent"};
  recent.Children = {{nullptr, 11, "a.txt", true, true, nullptr, "F5", false, true, true}};
  TMenuBarEntry file{&kFile, 1, "&File"};
  file.Children = {open, separator, exit, recent};
  // Its shortcut is taken by Open.
  TMenuBarEntry help{nullptr, 3, "&Help", true, true, nullptr, "O", true};
  // Expected back unchanged: in a Win32 menu a doubled ampersand shows one ampersand instead of
  // marking an access key.
  TMenuBarEntry fish{nullptr, 4, "Fish && Chips \xE2\x82\xAC"};
  return {file, help, fish};
}

// Submenu is null for a leaf; Id is the command id the item sends.
struct TItem {
  std::string Text;
  bool Separator = false;
  bool Disabled = false;
  HMENU Submenu = nullptr;
  UINT Id = 0;
};

TItem ReadItem(HMENU menu, UINT position) {
  wchar_t text[256] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_ID | MIIM_STRING;
  info.dwTypeData = text;
  // 255 characters leaves room for the terminating null in the 256-character buffer.
  info.cch = 255;
  // TRUE makes `position` an index, and a separator counts as one; on failure the zeroed fields
  // are still returned.
  EXPECT_TRUE(::GetMenuItemInfoW(menu, position, TRUE, &info)) << position;
  return {win32::Narrow(text), (info.fType & MFT_SEPARATOR) != 0, (info.fState & MFS_DISABLED) != 0,
          info.hSubMenu, info.wID};
}

// Window comes before Bar, so it is made first and destroyed after the bar; every tag the bar
// reports is appended to Clicks.
struct MenuBarTest : ::testing::Test {
  test::TTestWindow Window;
  std::vector<std::int32_t> Clicks;
  TMenuBar Bar{NativeWindowOf(Window.Handle()), nullptr,
               [this](std::int32_t tag) { Clicks.push_back(tag); }};

  // Null while the window has no menu, which is how the tests tell whether the bar shows.
  HMENU Shown() const { return ::GetMenu(Window.Handle()); }
};

TEST_F(MenuBarTest, ShowsABarOnlyWhileItHasEntries) {
  Bar.Attach();
  EXPECT_EQ(Shown(), nullptr);
  Bar.SetEntries(SampleEntries());
  ASSERT_NE(Shown(), nullptr);
  EXPECT_EQ(::GetMenuItemCount(Shown()), 3);
  // Emptying the entries takes the menu off the window again.
  Bar.SetEntries({});
  EXPECT_EQ(Shown(), nullptr);
}

TEST_F(MenuBarTest, ItemsShowCaptionsWithAccessKeysShortcutsAndStates) {
  Bar.SetEntries(SampleEntries());
  EXPECT_EQ(Shown(), nullptr) << "not attached yet";
  Bar.Attach();
  ASSERT_NE(Shown(), nullptr);
  HMENU file = ReadItem(Shown(), 0).Submenu;
  ASSERT_NE(file, nullptr);
  // Position 3 is Recent, after Open, the separator and Exit.
  HMENU recent = ReadItem(file, 3).Submenu;
  ASSERT_NE(recent, nullptr);
  const struct {
    HMENU menu;
    UINT position;
    std::string text;
    bool separator, disabled;
  } cases[] = {
      {Shown(), 0, "&File", false, false},
      {Shown(), 1, "&Help", false, false},
      {Shown(), 2, "Fish && Chips \xE2\x82\xAC", false, false},
      {file, 0, "&Open\tCtrl+O", false, false},
      {file, 1, "", true, false},
      {file, 2, "E&xit\tCtrl+Q", false, true},
      {file, 3, "&Recent", false, false},
      {recent, 0, "a.txt\tShift+Alt+F5", false, false},
  };
  for (const auto& c : cases) {
    const TItem item = ReadItem(c.menu, c.position);
    EXPECT_EQ(item.Text, c.text) << c.text;
    EXPECT_EQ(item.Separator, c.separator) << c.text;
    EXPECT_EQ(item.Disabled, c.disabled) << c.text;
  }
}

// The click on File opens its pop-up, and this thread then sits in the menu's loop inside
// PumpUntil. The helper started first clicks Open from its own thread.
TEST_F(MenuBarTest, AClickOnAnItemReportsItsTag) {
  if (test::XdotoolPath().empty()) GTEST_SKIP() << "no xdotool";
  Bar.SetEntries(SampleEntries());
  Bar.Attach();
  RECT file{};
  ASSERT_TRUE(::GetMenuItemRect(Window.Handle(), Shown(), 0, &file));
  std::future<bool> open = test::ClickMenuItemOnceShown(::GetSubMenu(Shown(), 0), 0);
  ASSERT_TRUE(test::ClickAt(test::CenterOf(file)));
  // xdotool's events reach the window only while this thread pumps its messages.
  EXPECT_TRUE(test::PumpUntil([&] { return !Clicks.empty(); }));
  EXPECT_TRUE(open.get());
  EXPECT_EQ(Clicks, std::vector<std::int32_t>{7});
  // A leaf on the bar itself is clicked without a pop-up.
  RECT help{};
  ASSERT_TRUE(::GetMenuItemRect(Window.Handle(), Shown(), 1, &help));
  ASSERT_TRUE(test::ClickAt(test::CenterOf(help)));
  EXPECT_TRUE(test::PumpUntil([&] { return Clicks.size() == 2; }));
  EXPECT_EQ(Clicks, (std::vector<std::int32_t>{7, 3}));
  // The bar took both commands, and none reached the window's own procedure.
  EXPECT_TRUE(Window.Commands().empty());
}

TEST_F(MenuBarTest, ShortcutsClickEnabledItemsWhileTheWindowIsActive) {
  if (test::XdotoolPath().empty()) GTEST_SKIP() << "no xdotool";
  Bar.SetEntries(SampleEntries());
  Bar.Attach();
  // Exit is disabled; Help has no shortcut of its own.
  ASSERT_TRUE(
      test::Xdotool("search --sync --onlyvisible --name 'Shell test' windowfocus --sync %1 "
                    "key ctrl+q ctrl+o shift+alt+F5"));
  EXPECT_TRUE(test::PumpUntil([&] { return Clicks.size() == 2; }));
  EXPECT_EQ(Clicks, (std::vector<std::int32_t>{7, 11}));
}

// Keys typed into the browser engine reach the window through its browser area.
TEST_F(MenuBarTest, ShortcutsReachTheBarThroughTheBrowserArea) {
  Bar.SetEntries(SampleEntries());
  Bar.Attach();
  TBrowserArea area({});
  ASSERT_TRUE(area.PlaceIn(NativeWidgetOf(Window.Handle())));
  // The second flag alone matches Open's Ctrl+O, and the first and third together match F5's
  // Shift+Alt; the bare 'O' matches nothing.
  EXPECT_TRUE(area.ActivateWindowShortcut('O', false, true, false));
  EXPECT_TRUE(area.ActivateWindowShortcut(VK_F5, true, false, true));
  EXPECT_FALSE(area.ActivateWindowShortcut('O', false, false, false));
  // Exit's shortcut is the window's, but the item is disabled: nothing is clicked.
  area.ActivateWindowShortcut('Q', false, true, false);
  EXPECT_EQ(Clicks, (std::vector<std::int32_t>{7, 11}));
  Bar.SetEntries({});
  // Without entries no shortcut is taken.
  EXPECT_FALSE(area.ActivateWindowShortcut('O', false, true, false));
}

TEST_F(MenuBarTest, OnlyCommandsOfClickableItemsAreTaken) {
  Bar.SetEntries(SampleEntries());
  Bar.Attach();
  HMENU file = ::GetSubMenu(Shown(), 0);
  const UINT open = ReadItem(file, 0).Id;
  // No item has this id.
  const UINT unknown = 0xF000;
  ::PostMessageW(Window.Handle(), WM_COMMAND, MAKEWPARAM(open, 0), 0);
  ::PostMessageW(Window.Handle(), WM_COMMAND, MAKEWPARAM(unknown, 0), 0);
  // Posted messages are handled in order, so once the unknown id reached the window, Open's was
  // handled before it.
  EXPECT_TRUE(test::PumpUntil([&] { return !Window.Commands().empty(); }));
  EXPECT_EQ(Clicks, std::vector<std::int32_t>{7});
  // The bar hands commands it does not know on to the window's own procedure.
  EXPECT_EQ(Window.Commands(), std::vector<UINT>{unknown});
}

TEST_F(MenuBarTest, UpdateEntryChangesAnItemInPlace) {
  Bar.SetEntries(SampleEntries());
  Bar.Attach();
  HMENU file = ::GetSubMenu(Shown(), 0);
  // The caption changes but the shortcut after the tab stays; false leaves the item disabled.
  EXPECT_TRUE(Bar.UpdateEntry(&kOpen, "&Load", false, nullptr));
  EXPECT_TRUE(Bar.UpdateEntry(&kExit, "&Quit", true, nullptr));
  // Entries on the bar itself change too.
  EXPECT_TRUE(Bar.UpdateEntry(&kFile, "&Document", true, nullptr));
  EXPECT_EQ(ReadItem(file, 0).Text, "&Load\tCtrl+O");
  EXPECT_TRUE(ReadItem(file, 0).Disabled);
  EXPECT_EQ(ReadItem(file, 2).Text, "&Quit\tCtrl+Q");
  EXPECT_FALSE(ReadItem(file, 2).Disabled);
  EXPECT_EQ(ReadItem(Shown(), 0).Text, "&Document");
  // An item does not turn into a separator; an unknown name changes nothing.
  EXPECT_FALSE(Bar.UpdateEntry(&kOpen, "-", true, nullptr));
  const char unknown = 0;
  // An unknown name still returns true and changes no item.
  EXPECT_TRUE(Bar.UpdateEntry(&unknown, "x", true, nullptr));
  EXPECT_EQ(ReadItem(file, 0).Text, "&Load\tCtrl+O");
}

// A red PNG of 8 by 4 pixels.
const std::string kWidePng(
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x08\x00\x00\x00"
    "\x04\x08\x06\x00\x00\x00\xB3\xCD\x7E\xF0\x00\x00\x00\x12\x49\x44\x41\x54\x78\xDA\x63\xF8"
    "\xCF\xC0\xF0\x1F\x1F\x66\xA0\xBD\x02\x00\x70\xF4\x3F\xC1\x84\x72\xFA\xC2\x00\x00\x00\x00"
    "\x49\x45\x4E\x44\xAE\x42\x60\x82",
    75);

// The item's image as 32-bit BGRA rows, top first; empty without one.
std::vector<std::uint32_t> ItemImage(HMENU menu, UINT position, int& side) {
  // The result of GetMenuItemInfoW is not checked; the zeroed `info` then keeps hbmpItem null and
  // the answer is empty, with `side` left as it was.
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_BITMAP;
  ::GetMenuItemInfoW(menu, position, TRUE, &info);
  BITMAP bitmap{};
  if (info.hbmpItem == nullptr || !::GetObjectW(info.hbmpItem, sizeof bitmap, &bitmap)) return {};
  side = bitmap.bmWidth;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight);
  BITMAPINFO format{};
  // A negative height asks for top-down rows. At 32 bits each pixel reads as 0xAARRGGBB, so
  // 0xFFFF0000 is opaque red.
  format.bmiHeader = {sizeof format.bmiHeader, bitmap.bmWidth, -bitmap.bmHeight, 1, 32, BI_RGB};
  HDC screen = ::GetDC(nullptr);
  ::GetDIBits(screen, info.hbmpItem, 0, static_cast<UINT>(bitmap.bmHeight), pixels.data(), &format,
              DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  return pixels;
}

TEST_F(MenuBarTest, ItemsShowTheirImagesFittedIntoSixteenPixels) {
  auto png = std::make_shared<const std::string>(kWidePng);
  auto notAnImage = std::make_shared<const std::string>("GIF? no");
  std::vector<TMenuBarEntry> entries = SampleEntries();
  entries[0].Children[0].Image = png;
  // Data that does not decode gives Exit no image.
  entries[0].Children[2].Image = notAnImage;
  Bar.SetEntries(entries);
  Bar.Attach();
  HMENU file = ::GetSubMenu(Shown(), 0);
  int side = 0;
  const std::vector<std::uint32_t> open = ItemImage(file, 0, side);
  // The 8 by 4 image doubles to 16 by 8 and is centred: rows 4 to 11 are filled and the rest are
  // clear, so row 8 is red and rows 1 and 14 are zero.
  ASSERT_EQ(side, 16);
  ASSERT_EQ(open.size(), 16u * 16u);
  // 16 by 8, in the middle of the square: opaque red there, clear above and below.
  EXPECT_EQ(open[8 * 16 + 8], 0xFFFF0000u);
  EXPECT_EQ(open[1 * 16 + 8], 0u);
  EXPECT_EQ(open[14 * 16 + 8], 0u);
  EXPECT_TRUE(ItemImage(file, 2, side).empty());
  // An update brings an image, grey while the item is disabled; one that does not decode
  // leaves it.
  EXPECT_TRUE(Bar.UpdateEntry(&kExit, "E&xit", false, png));
  const std::vector<std::uint32_t> grey = ItemImage(file, 2, side);
  ASSERT_EQ(grey.size(), open.size());
  const std::uint32_t middle = grey[8 * 16 + 8];
  EXPECT_NE(middle, open[8 * 16 + 8]);
  // Equal blue, green and red bytes make the pixel grey.
  EXPECT_EQ(middle & 0xFF, (middle >> 8) & 0xFF);
  EXPECT_EQ(middle & 0xFF, (middle >> 16) & 0xFF);
  EXPECT_TRUE(Bar.UpdateEntry(&kExit, "E&xit", true, notAnImage));
  // The PNG stays in place, drawn in colour again now that the item is enabled, so it equals
  // Open's.
  EXPECT_EQ(ItemImage(file, 2, side), open);
}

TEST_F(MenuBarTest, OutlivesItsWindow) {
  Bar.SetEntries(SampleEntries());
  Bar.Attach();
  // The handle is gone while Bar lives, and later changes must still work.
  Window.Destroy();
  Bar.SetEntries(SampleEntries());
  EXPECT_TRUE(Bar.UpdateEntry(&kOpen, "&Load", true, nullptr));
}

}  // namespace
}  // namespace kru
