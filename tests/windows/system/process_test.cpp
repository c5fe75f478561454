// Starting programs on Windows: words read by the C runtime's rules, what counts as a program
// (batch files do not: the command processor would read their words as commands), and
// waiting for one while the main loop runs.

#include "platform/system/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/main_loop.h"
#include "support/files.h"

namespace kru::test {
namespace {

TEST(Process, ParametersAreReadAsTheCRuntimeReadsThem) {
  const struct {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {"a b", {"a", "b"}},
      {R"("a b" c)", {"a b", "c"}},
      {R"(a\"b)", {"a\"b"}},
      {R"(C:\dir\x "C:\with space\\")", {R"(C:\dir\x)", R"(C:\with space\)"}},
      {"\xC3\xA9t\xC3\xA9 & |", {"\xC3\xA9t\xC3\xA9", "&", "|"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words{"left over"};
    EXPECT_TRUE(ParseParameters(c.text, words)) << c.text;
    EXPECT_EQ(words, c.words) << c.text;
  }
}

TEST(Process, OnlyProgramsProperAreStarted) {
  TTempDir dir("kru-process");
  WriteAll(dir / "run.bat", "@echo off\r\n");
  WriteAll(dir / "note.txt", "text");
  const struct {
    std::string path;
    bool runnable;
  } cases[] = {
      {"cmd", true},
      {"cmd.exe", true},
      {"kru-no-such-program", false},
      {Utf8FromPath(dir / "run.bat"), false},
      {Utf8FromPath(dir / "note.txt"), false},
      {Utf8FromPath(dir.Path()), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsRunnableProgram(c.path), c.runnable) << c.path;
    if (c.runnable) continue;
    std::string error;
    EXPECT_FALSE(SpawnDetached({c.path, "&", "echo", "injected"}, &error)) << c.path;
    EXPECT_FALSE(error.empty()) << c.path;
  }
}

TEST(Process, WaitsWhileTheMainLoopRuns) {
  const auto iterate = [] { RunMainLoopOnce(); };
  EXPECT_EQ(RunAndWait(
                {"cmd", "/c", "exit 5"}, iterate, [] { return false; }, 259),
            5);
  EXPECT_EQ(RunAndWait(
                {"cmd", "/c", "exit 0"}, iterate, [] { return true; }, 259),
            259);
  EXPECT_EQ(RunAndWait(
                {"kru-no-such-program"}, iterate, [] { return false; }, 259),
            -1);
}

}  // namespace
}  // namespace kru::test
