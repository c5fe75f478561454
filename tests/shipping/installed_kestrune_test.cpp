// Kestrune installed into a prefix (`make install PREFIX=...` runs `cmake --install`): the
// installed packer finds the installed runtime and engine library by itself, and what it
// packs starts and shows its page.

#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/process.h"
#include "support/windows.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using test::Quote;
using test::Shell;

TEST(InstalledKestrune, PacksAnApplicationThatStarts) {
  test::TTempDir dir;
  const fs::path prefix = dir / "prefix";
  const auto installed = Shell(Quote(KRU_CMAKE_COMMAND) + " --install " + Quote(KRU_BINARY_DIR) +
                               " --prefix " + Quote(prefix.string()));
  ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
  for (const char* file :
       {"bin/kestrune", "lib/kestrune/KestruneRuntime", "lib/kestrune/libkru_webview2_loader.so"})
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  // Moved away from where it was installed, it still finds its files.
  fs::rename(prefix, dir / "moved");
  const fs::path kestrune = dir / "moved" / "bin" / "kestrune";

  const fs::path project = dir / "project";
  test::WriteAll(project / "kru.ini",
                 "[App]\nID=com.kestrune.installed\nName=Installed\nDirName=site\n"
                 "DynamicAppTitle=1\nWidth=400\nHeight=300\n");
  test::WriteAll(project / "site" / "index.html",
                 "<!doctype html><title>starting</title><script>"
                 "document.title = 'Installed, bridge ' + typeof window.kru;</script>");
  const fs::path exe = dir / "Installed";
  const auto packed = Shell(Quote(kestrune.string()) + " pack " + Quote(project.string()) + " -o " +
                            Quote(exe.string()));
  ASSERT_EQ(packed.ExitCode, 0) << packed.Output;
  EXPECT_EQ(packed.Output.find("warning"), std::string::npos) << packed.Output;

  const std::string home = (dir / "home").string();
  test::TProcess app({exe.string()}, {{"HOME", home},
                                      {"XDG_DATA_HOME", home + "/data"},
                                      {"XDG_CACHE_HOME", home + "/cache"},
                                      {"XDG_CONFIG_HOME", home + "/config"}});
  EXPECT_FALSE(test::WaitWindow("Installed, bridge object", app.Pid(), 120).empty())
      << "the packed page did not show";
}

}  // namespace
}  // namespace kru
