// A package made by kestrune from the real runtime and engine loader, started
// the way a user starts it: the runtime must find, decrypt and read the
// archive, which shows as the main window named by kru.ini.
// Runs inside its own display (tests/support/with_display.sh).

#include "support/packed_app.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/windows.h"

namespace kru {
namespace {

namespace fs = std::filesystem;

TEST(PackedApp, OpensItsArchiveAndShowsItsWindow) {
  test::TTempDir dir;
  const fs::path exe = dir / "PackTest";
  const auto packed = test::PackApp(
      {"[App]\r\nID=com.kestrune.packtest\r\nName=Pack Test\r\nDirName=site\r\n"
       "Width=400\r\nHeight=300\r\nPassword=\r\n",
       {},
       {{"site/index.html",
         "<!doctype html><html><head><title>Packed</title></head><body>packed</body></html>"}}},
      exe);
  ASSERT_EQ(packed.ExitCode, 0) << packed.Output;

  fs::create_directories(dir / "home");
  const auto app = test::StartApp(exe, test::HomeEnvironment(dir / "home"));
  EXPECT_FALSE(test::WaitWindow("Pack Test", 0, 90).empty())
      << "no main window named by the packed kru.ini";
}

}  // namespace
}  // namespace kru
