/*
 * Reads the running process's own image path and command line from the /proc entries for the
 * current process, and asks whether standard error is a terminal.
 */
#include "platform/system/own_process.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kru {

std::string OwnExecutablePath(std::error_code& error) {
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

std::string OwnExecutablePath() {
  std::error_code error;
  return OwnExecutablePath(error);
}

// /proc/self/cmdline holds the arguments, each ended by a zero byte; the first one, the name the
// process was started under, is skipped in favour of the executable path, so "prog\0-v\0x\0" gives
// {path, "-v", "x"}.
std::vector<std::string> OwnCommandLine() {
  std::vector<std::string> args{OwnExecutablePath()};
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  bool first = true;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    if (!first) args.emplace_back(raw, start, end - start);
    first = false;
    start = end + 1;
  }
  return args;
}

bool StandardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace kru
