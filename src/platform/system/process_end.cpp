/*
 * Waits for another process to end by polling every 20 ms for its existence and its /proc state,
 * and kills it with SIGKILL once the grace period has run out.
 */
#include "platform/system/process_end.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace kru {
namespace {

bool ProcessEnded(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto paren = line.rfind(')');
  // The state letter follows the last ')', since the command name in parentheses may itself hold
  // ')'; 'Z' marks a process that has exited but was not yet reaped.
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

}  // namespace

void EndProcessWithin(std::uint32_t pid, std::chrono::milliseconds grace) {
  if (pid == 0 || pid == static_cast<std::uint32_t>(::getpid())) return;
  const auto process = static_cast<pid_t>(pid);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (!ProcessEnded(process) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!ProcessEnded(process)) ::kill(process, SIGKILL);
}

}  // namespace kru
