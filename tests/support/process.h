#pragma once
// Starting programs from tests: to their end with their output, or in the background.

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kru::test {

// The text as one word for the shell.
std::string Quote(const std::string& s);

struct TRunResult {
  int ExitCode;
  std::string Output;  // stdout and stderr together
};

// Runs a shell command line with stdin from /dev/null.
TRunResult Shell(const std::string& commandLine);

// Runs a program (searched in PATH) to its end and returns its standard output.
std::string Capture(const std::vector<std::string>& argv, int* exitCode = nullptr);

// A started program in its own process group, killed with the group when this goes away.
// `env` entries are set in its environment; "UNSET:NAME" with an empty value removes NAME.
class TProcess {
 public:
  TProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;
  pid_t Pid() const { return pid_; }
  // Exit code, or -1 when it did not end within `seconds`.
  int WaitExit(double seconds);
  bool Running();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// Polls until `check` holds.
bool WaitUntil(const std::function<bool()>& check, double seconds = 20);

}  // namespace kru::test
