#pragma once
// Running a command line through /bin/sh (on Windows the command processor, %ComSpec% /d /s
// /c) and capturing what it writes.

#include <cstddef>
#include <string>

namespace kru {

// Runs `/bin/sh -c command` in `workingDir` (this process's current folder when empty), with
// this process's standard input, and waits for it. Returns standard output and standard error
// as they were interleaved, decoded as UTF-8 as a whole (invalid bytes become U+FFFD). Empty
// when the shell could not be started.
std::string RunShellCommand(const std::string& command, const std::string& workingDir);

struct TShellOutput {
  std::string Text;
  // The command wrote more than it may: it was ended, and Text is empty.
  bool OverLimit = false;
};
// The same, collecting at most maxBytes of output.
TShellOutput RunShellCommand(const std::string& command, const std::string& workingDir,
                             std::size_t maxBytes);

// Runs argv directly (no shell; argv[0] searched in PATH), detached from this process's
// outputs, and waits for it. The exit code, or -1 when it could not be started or ended by a
// signal.
int RunAndWaitHidden(const std::string& commandLine);

}  // namespace kru
