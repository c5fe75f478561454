// A window's icon read back as the RGBA pixels it was made of.

#include "platform/system/window_icon.h"

#include <gtest/gtest.h>

#include "platform/win32/system/window_icon_handle.h"
#include "platform/win32/ui/win32_handles.h"
#include "test_window.h"

namespace kru {
namespace {

TIconImage Pattern(int size) {
  TIconImage image;
  image.Width = image.Height = size;
  image.RowStride = size * 4;
  image.Channels = 4;
  image.HasAlpha = true;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Opaque red, half-transparent green, a clear corner.
      const bool clear = x < 4 && y < 4;
      // Bytes are R, G, B, A per pixel. At size 32, pixel (20, 5) is 160, 40, 200, 128; x * 8
      // stays at most 248.
      image.Pixels += static_cast<char>(x * 8);
      image.Pixels += static_cast<char>(y * 8);
      image.Pixels += static_cast<char>(200);
      // The 4 by 4 corner is clear, the left half is opaque and the right half has alpha 128.
      image.Pixels += static_cast<char>(clear ? 0 : (x < size / 2 ? 255 : 128));
    }
  }
  return image;
}

TEST(WindowIcon, ReadsThePixelsOfTheIconSetOnTheWindow) {
  test::TTestWindow window;
  const TIconImage pattern = Pattern(32);
  HICON icon = win32::IconFromPixels(pattern);
  ASSERT_NE(icon, nullptr);
  ::SendMessageW(window.Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  TIconImage read;
  ASSERT_TRUE(ReadWindowIcon(NativeWindowOf(window.Handle()), read));
  EXPECT_EQ(read.Width, 32);
  EXPECT_EQ(read.Height, 32);
  EXPECT_EQ(read.RowStride, 32 * 4);
  EXPECT_EQ(read.Channels, 4);
  EXPECT_TRUE(read.HasAlpha);
  // Every byte comes back, the clear and half-transparent pixels too.
  EXPECT_EQ(read.Pixels, pattern.Pixels);
  // The window is gone before the icon it shows is destroyed.
  window.Destroy();
  ::DestroyIcon(icon);
}

TEST(WindowIcon, AWindowOfAProgramWithoutIconsHasNone) {
  test::TTestWindow window;
  TIconImage read;
  // The test window's class registers no icon and none is set, so nothing is read.
  EXPECT_FALSE(ReadWindowIcon(NativeWindowOf(window.Handle()), read));
}

}  // namespace
}  // namespace kru
