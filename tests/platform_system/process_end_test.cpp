// Ending the browser process: a process that keeps running is killed once the grace
// time is over; one that ended by itself is left as it ended.
#include "platform/system/process_end.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

pid_t Start(const char* script) {
  const char* argv[] = {"/bin/sh", "-c", script, nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return -1;
  return pid;
}

// Waits for the child and returns its wait status.
int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

TEST(ProcessEnd, AProcessThatKeepsRunningIsKilledAfterTheGraceTime) {
  const pid_t pid = Start("exec sleep 60");
  ASSERT_GT(pid, 0);
  kru::EndProcessWithin(static_cast<std::uint32_t>(pid), std::chrono::milliseconds(100));
  const int status = Reap(pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(ProcessEnd, AProcessThatEndedByItselfIsLeftAsItEnded) {
  const pid_t pid = Start("exit 7");
  ASSERT_GT(pid, 0);
  // Not yet waited for: it has ended, but is still there for its parent.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0 &&
         info.si_pid == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kru::EndProcessWithin(static_cast<std::uint32_t>(pid), std::chrono::seconds(30));
  const int status = Reap(pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(ProcessEnd, NoProcessAndTheOwnProcessAreLeftAlone) {
  kru::EndProcessWithin(0, std::chrono::milliseconds(10));
  kru::EndProcessWithin(static_cast<std::uint32_t>(getpid()), std::chrono::milliseconds(10));
  SUCCEED();
}

}  // namespace
