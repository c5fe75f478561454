// A package made with `kestrune pack --icon` shows that icon as its window's icon: the
// window manager reads it from _NET_WM_ICON (so does the tray icon, which takes the window's).
// Runs inside its own display (tests/support/with_display.sh).

#include <gtest/gtest.h>

#include "exe_resources/ico_builder.h"
#include "support/files.h"
#include "support/packed_app.h"
#include "support/png.h"
#include "support/process.h"
#include "support/windows.h"

namespace kru {
namespace {

namespace fs = std::filesystem;

// The icon property as numbers: width, height, then one ARGB pixel after another.
std::string IconNumbers(const std::string& window) {
  return test::Capture(
      {"xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+", "_NET_WM_ICON"});
}

TEST(AppIcon, PackedIconIsTheWindowIcon) {
  const struct {
    const char* File;
    std::string Bytes;
    int Size;
    std::uint32_t Rgb;
  } icons[] = {
      {"icon.png", test::PngBytes(48, 48, 0x3366CC), 48, 0x3366CC},
      {"icon.ico", test::IcoOfColours({{16, 0xFF0000}, {32, 0x22AA44}}), 32, 0x22AA44},
  };
  for (const auto& icon : icons) {
    SCOPED_TRACE(icon.File);
    test::TTempDir dir("kru-appicon");
    test::WriteAll(dir / icon.File, icon.Bytes);
    const fs::path exe = dir / "IconTest";
    const auto packed =
        test::PackApp({"[App]\r\nID=com.kestrune.appicon\r\nName=Icon Test\r\nDirName=site\r\n"
                       "Width=400\r\nHeight=300\r\n",
                       {},
                       {{"site/index.html", "<!doctype html><title>Icon</title>icon"}},
                       {"--icon", (dir / icon.File).string()}},
                      exe);
    ASSERT_EQ(packed.ExitCode, 0) << packed.Output;

    fs::create_directories(dir / "home");
    const auto app = test::StartApp(exe, test::HomeEnvironment(dir / "home"));
    const std::string window = test::WaitWindow("Icon Test", 0, 90);
    ASSERT_FALSE(window.empty()) << "no main window";
    const std::string size = std::to_string(icon.Size);
    std::string numbers;
    EXPECT_TRUE(test::WaitUntil(
        [&] {
          numbers = IconNumbers(window);
          return numbers.find(size + ", " + size + ", ") != std::string::npos;
        },
        30))
        << numbers;
    // The colour, opaque, as ARGB.
    EXPECT_NE(numbers.find(size + ", " + size + ", " + std::to_string(0xFF000000u | icon.Rgb)),
              std::string::npos)
        << numbers.substr(0, 200);
  }
}

}  // namespace
}  // namespace kru
