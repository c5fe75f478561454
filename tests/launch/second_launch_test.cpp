// A second launch of a running single-instance application, as "Open with" makes one: the
// running page learns the new start's arguments and working folder, its window comes to the
// front, and the second process ends at once with exit code 0.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/files.h"
#include "support/packed_app.h"
#include "support/text.h"
#include "support/windows.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace test;

TEST(Launch, ASecondLaunchHandsItsArgumentsToTheRunningPage) {
  TTempDir dir("kru-launch");
  auto env = HomeEnvironment(dir / "home");
  const fs::path exe = dir / "LaunchApp";
  const TRunResult packed = PackApp({"[App]\r\nID=kru.test.launch\r\nName=Launch Test\r\n"
                                     "DirName=site\r\nDynamicAppTitle=1\r\n",
                                     KRU_FIXTURE_APP_DIR},
                                    exe);
  ASSERT_EQ(packed.ExitCode, 0) << packed.Output;

  // A file given at the first launch is among the page's arguments.
  auto first = StartApp(exe, env, {"first.md"});
  std::string window;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto ids = FindWindows("ready .*", first->Pid());
        if (!ids.empty()) window = ids.front();
        return !window.empty() || !first->Running();
      },
      90));
  ASSERT_FALSE(window.empty()) << "the page did not report";
  EXPECT_EQ(WindowName(window), "ready [\"first.md\"]");

  // Another window takes the focus: the second launch must bring ours back.
  TProcess cover({"xmessage", "-geometry", "+0+0", "cover"}, env);
  std::string coverWindow;
  WaitUntil(
      [&] {
        const auto ids = FindWindows("xmessage");
        if (!ids.empty()) coverWindow = ids.front();
        return !coverWindow.empty();
      },
      20);
  if (!coverWindow.empty()) {
    Capture({"xdotool", "windowactivate", "--sync", coverWindow});
  }

  // The second launch, from another folder, with a relative path, a name with a blank and
  // quotes, a line break, and text that is not UTF-8.
  const fs::path other = dir / "other place";
  fs::create_directories(other);
  std::string person;
  for (const auto& [name, value] : env) {
    if (name.rfind("UNSET:", 0) != 0) person += name + "=" + Quote(value) + " ";
  }
  const TRunResult second = Shell(
      "cd " + Quote(other.string()) + " && " + person + Quote(exe.string()) +
      " other.md 'my \"notes\".md' \"$(printf 'two\\nlines')\" \"$(printf 'caf\\351')\"" + " 2>&1");
  EXPECT_EQ(second.ExitCode, 0) << second.Output;
  EXPECT_EQ(second.Output,
            "Launch Test is already running; its window was brought to the front.\n");

  std::string caption;
  ASSERT_TRUE(WaitUntil(
      [&] {
        caption = WindowName(window);
        return caption.rfind("second ", 0) == 0;
      },
      30))
      << caption;
  const json report = json::parse(caption.substr(7), nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << caption;
  EXPECT_EQ(report["workingDir"], other.string());
  EXPECT_EQ(report["args"], (json{"other.md", "my \"notes\".md", "two\nlines", "caf\uFFFD"}))
      << caption;
  if (!coverWindow.empty()) {
    EXPECT_TRUE(WaitUntil(
        [&] {
          return Trimmed(Capture({"xdotool", "getactivewindow"})) == window;
        },
        30));
  }
  EXPECT_TRUE(first->Running());
}

}  // namespace
}  // namespace kru
