// One instance of an application on Windows: the lock other starts see, and the requests a
// later start sends to the running instance, across real processes (instance_probe.exe).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/instance_requests.h"
#include "platform/system/main_loop.h"
#include "platform/system/own_process.h"
#include "platform/system/process.h"
#include "platform/system/random_bytes.h"
#include "platform/system/single_instance.h"

namespace kru::test {
namespace {

std::string Probe() {
  std::string self = OwnExecutablePath();
  return self.substr(0, self.find_last_of("/\\") + 1) + "instance_probe.exe";
}

long long RunProbe(const std::vector<std::string>& words) {
  std::vector<std::string> argv{Probe()};
  argv.insert(argv.end(), words.begin(), words.end());
  return RunAndWait(
      argv, [] { RunMainLoopOnce(); }, [] { return false; }, -2);
}

TEST(SingleInstance, TheFirstStartHoldsTheLockForEveryLaterOne) {
  const std::string id = "kru.test.lock " + RandomFileNamePart();
  // Nobody holds it yet: a later start that only joins takes nothing.
  EXPECT_EQ(RunProbe({"join", id}), 1);
  EXPECT_EQ(RunProbe({"lock", id}), 1);  // that start was first, and its lock went with it
  EXPECT_EQ(AcquireSingleInstanceLock(id), TLockResult::Acquired);
  EXPECT_EQ(AcquireSingleInstanceLock(id), TLockResult::Acquired);  // the first answer, again
  EXPECT_EQ(RunProbe({"lock", id}), 0);
  EXPECT_EQ(RunProbe({"join", id}), 0);
  // Other identifiers, however alike, are other locks.
  EXPECT_EQ(RunProbe({"lock", id + "x"}), 1);
  EXPECT_NE(SingleInstanceLockPath("a/b"), SingleInstanceLockPath("a_b"));
}

TEST(InstanceRequests, ALaterStartPassesItsWordsToTheRunningInstance) {
  const std::string id = "kru.test.requests." + RandomFileNamePart();
  std::vector<TInstanceRequest> requests;
  ASSERT_TRUE(ListenForInstanceRequests(
      id, [&requests](const TInstanceRequest& request) { requests.push_back(request); }));
  // One listener per process.
  EXPECT_FALSE(ListenForInstanceRequests(id, [](const TInstanceRequest&) {}));

  const std::vector<std::string> words{"C:\\d\xC3\xA9j\xC3\xA0 vu\\a b.txt", "", "--flag=\"x\""};
  std::vector<std::string> ask{"ask", id};
  ask.insert(ask.end(), words.begin(), words.end());
  EXPECT_EQ(RunProbe(ask), 0);
  bool late = false;
  const unsigned deadline = RunAfter(10000, [&late] { late = true; });
  while (requests.empty() && !late) RunMainLoopOnce();
  CancelRunAfter(deadline);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].HasCommandLine);
  EXPECT_EQ(requests[0].Arguments, words);
  EXPECT_FALSE(requests[0].WorkingDir.empty());

  // Nobody listens for another identifier.
  EXPECT_EQ(RunProbe({"ask", id + ".other"}), 1);
}

}  // namespace
}  // namespace kru::test
