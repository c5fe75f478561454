// A second start of a running single-instance application, as a person meets it: the running
// window comes to the front, and the second start says so in one line and ends.

#include <gtest/gtest.h>

#include <string>

#include "support/startup_fixture.h"

namespace kru {
namespace {

using namespace test;

std::string ActiveWindow() {
  std::string id = Capture({"xdotool", "getactivewindow"});
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

TEST_F(StartupUi, SecondStartBringsTheRunningWindowToTheFrontAndSaysSoInOneLine) {
  const std::string exe = Package("[App]\nID=kru.test.front\nName=Front App\nDirName=app\n");
  const std::string other = Package("[App]\nID=kru.test.cover\nName=Cover App\nDirName=app\n");
  TProcess& first = Start(exe);
  const std::string window = WaitWindow("Front App", first.Pid());
  ASSERT_FALSE(window.empty());
  // The desktop knows the window by the application's identifier.
  const std::string wmClass = Prop(window, "WM_CLASS");
  EXPECT_NE(wmClass.find("\"kru.test.front\", \"kru.test.front\""), std::string::npos) << wmClass;

  TProcess& cover = Start(other);
  const std::string coverWindow = WaitWindow("Cover App", cover.Pid());
  ASSERT_FALSE(coverWindow.empty());
  Focus(coverWindow);
  ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == coverWindow; }));

  const std::string errors = dir_ + "/second.err";
  TProcess& second = Start("/bin/sh", {"-c", "exec \"$0\" 2>\"$1\"", exe, errors});
  EXPECT_EQ(second.WaitExit(30), 0);
  EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == window; }, 30))
      << "active: " << ActiveWindow() << ", first: " << window;
  EXPECT_EQ(ReadAll(errors),
            "Front App is already running; its window was brought to the front.\n");
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(FindWindows("Front App").size(), 1u);
}

// The prompt and the main window share the caption; the main window is the large one.
std::string MainWindow(const std::string& title, pid_t pid) {
  std::string main;
  WaitUntil([&] {
    for (const auto& w : FindWindows(title, pid))
      if (Geometry(w).Width >= 700) main = w;
    return !main.empty();
  });
  return main;
}

TEST_F(StartupUi, SecondStartOfAPasswordProtectedApplicationAsksBeforeItBringsTheWindow) {
  const std::string exe =
      Package("[App]\nID=kru.test.locked\nName=Locked App\nDirName=app\nPassword=pw\n");
  TProcess& first = Start(exe);
  std::string prompt = WaitWindow("Locked App", first.Pid());
  ASSERT_FALSE(prompt.empty());
  Type(prompt, "pw");
  const std::string window = MainWindow("Locked App", first.Pid());
  ASSERT_FALSE(window.empty());

  const std::string errors = dir_ + "/second.err";
  TProcess& second = Start("/bin/sh", {"-c", "exec \"$0\" 2>\"$1\"", exe, errors});
  prompt = WaitWindow("Locked App", second.Pid());
  ASSERT_FALSE(prompt.empty()) << "the second start asks for the password first";
  EXPECT_TRUE(second.Running());
  Type(prompt, "pw");
  EXPECT_EQ(second.WaitExit(30), 0);
  EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == window; }, 30));
  EXPECT_EQ(ReadAll(errors),
            "Locked App is already running; its window was brought to the front.\n");
}

}  // namespace
}  // namespace kru
