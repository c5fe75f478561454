// A package made by kestrune from the real runtime and engine loader, started
// the way a user starts it: the runtime must find, decrypt and read the
// archive, which shows as the main window named by kru.ini.
// Runs inside its own display (tests/support/with_display.sh).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/files.h"
#include "support/process.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using test::Quote;
using test::Shell;
using test::TTempDir;

// Polls until a window with exactly this name exists; generous for a loaded machine.
bool WaitForWindow(const std::string& name, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (Shell("xdotool search --name " + Quote("^" + name + "$")).ExitCode == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

TEST(PackedApp, OpensItsArchiveAndShowsItsWindow) {
  TTempDir dir;
  const fs::path project = dir / "project";
  test::WriteAll(project / "kru.ini",
                 "[App]\r\nID=com.kestrune.packtest\r\nName=Pack Test\r\nDirName=site\r\n"
                 "Width=400\r\nHeight=300\r\nPassword=\r\n");
  test::WriteAll(
      project / "site" / "index.html",
      "<!doctype html><html><head><title>Packed</title></head><body>packed</body></html>");
  const fs::path exe = dir / "PackTest";
  const auto packed = Shell(Quote(KRU_KESTRUNE_PATH) + " pack " + Quote(project.string()) + " -o " +
                            Quote(exe.string()) + " --runtime " + Quote(KRU_RUNTIME_PATH) +
                            " --loader " + Quote(KRU_LOADER_PATH));
  ASSERT_EQ(packed.ExitCode, 0) << packed.Output;

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string home = (dir / "home").string();
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const bool shown = WaitForWindow("Pack Test", std::chrono::seconds(90));
  ::kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(shown) << "no main window named by the packed kru.ini";
}

}  // namespace
}  // namespace kru
