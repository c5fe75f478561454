// Shell commands on Windows, through the command processor (cmd.exe), under Wine.

#include "platform/system/shell_command.h"

#include <gtest/gtest.h>

#include <string>

#include "support/files.h"

namespace kru::test {
namespace {

TEST(ShellCommand, OutputOfTheCommandAndWhatItStarts) {
  TTempDir dir("kru-shell");
  const std::string folder = dir.Path().string();
  const struct {
    const char* command;
    std::string workingDir;
    std::string output;
  } cases[] = {
      {"echo hi", "", "hi\r\n"},
      // Standard error goes where standard output goes, in the order written.
      {"echo out&echo err>&2&echo again", "", "out\r\nerr\r\nagain\r\n"},
      // Quotes stay as written.
      {"echo \"a b\"", "", "\"a b\"\r\n"},
      {"cd", folder, folder + "\r\n"},
      // A child of the shell writes into the same output.
      {"cmd /c echo inner", "", "inner\r\n"},
      {"exit 3", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunShellCommand(c.command, c.workingDir), c.output) << c.command;
  }
}

TEST(ShellCommand, OutputOverTheLimitEndsTheCommand) {
  const TShellOutput endless =
      RunShellCommand("for /l %i in (1,0,2) do @echo a line that repeats", "", 4096);
  EXPECT_TRUE(endless.OverLimit);
  EXPECT_EQ(endless.Text, "");
  const TShellOutput small = RunShellCommand("echo fits", "", 4096);
  EXPECT_FALSE(small.OverLimit);
  EXPECT_EQ(small.Text, "fits\r\n");
}

TEST(ShellCommand, HiddenProgramsGiveTheirExitCode) {
  const struct {
    const char* commandLine;
    int code;
  } cases[] = {
      {"cmd.exe /c exit 7", 7},
      {"cmd /c echo nobody sees this", 0},
      {"kru-no-such-program-here.exe", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(RunAndWaitHidden(c.commandLine), c.code) << c.commandLine;
}

}  // namespace
}  // namespace kru::test
