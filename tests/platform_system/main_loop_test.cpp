// The main loop and background work, on the interface thread (the test's main thread) and
// from other threads. Waits are for an outcome, never for a time.

#include "platform/system/main_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/background_work.h"

namespace kru::test {
namespace {

// Runs the loop until `finished` holds.
void RunUntil(const std::function<bool()>& finished) {
  while (!finished()) RunMainLoopOnce();
}

// What ran, in order, with the thread it ran on.
struct TLog {
  std::mutex Lock;
  std::vector<std::string> Entries;
  std::vector<std::thread::id> Threads;
  void Add(const std::string& what) {
    std::lock_guard guard(Lock);
    Entries.push_back(what);
    Threads.push_back(std::this_thread::get_id());
  }
  std::size_t Size() {
    std::lock_guard guard(Lock);
    return Entries.size();
  }
};

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Leftovers of an earlier test run first: a wake-up for nothing is fine.
    bool ready = false;
    RunOnMainLoop([&ready] { ready = true; });
    RunUntil([&] { return ready; });
  }
  void ExpectAllOnThisThread() {
    for (const auto& id : log.Threads) EXPECT_EQ(id, std::this_thread::get_id());
  }
  TLog log;
};

TEST_F(MainLoopTest, WorkFromOtherThreadsRunsHereInEachThreadsOrder) {
  constexpr int kThreads = 4, kEach = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i)
        RunOnMainLoop([this, t, i] { log.Add(std::to_string(t) + ":" + std::to_string(i)); });
    });
  }
  RunUntil([&] { return log.Size() == kThreads * kEach; });
  for (auto& thread : threads) thread.join();
  ExpectAllOnThisThread();
  std::vector<int> next(kThreads, 0);
  for (const std::string& entry : log.Entries) {
    const int t = std::stoi(entry.substr(0, entry.find(':')));
    EXPECT_EQ(entry, std::to_string(t) + ":" + std::to_string(next[t]++));
  }
}

// Work queued while the loop runs work, and work that queues itself again, does not keep
// what was queued before it waiting.
TEST_F(MainLoopTest, WorkQueuedByWorkRunsAfterWhatWasQueuedBefore) {
  std::function<void(int)> again = [&](int left) {
    log.Add("again" + std::to_string(left));
    if (left > 0) RunOnMainLoop([&, left] { again(left - 1); });
  };
  RunOnMainLoop([&] { again(2); });
  RunOnMainLoop([&] { log.Add("second"); });
  RunUntil([&] { return log.Size() == 4; });
  EXPECT_EQ(log.Entries, (std::vector<std::string>{"again2", "second", "again1", "again0"}));
}

TEST_F(MainLoopTest, IdleWorkWaitsForTheOtherWork) {
  RunWhenIdle([&] { log.Add("idle"); });
  for (int i = 0; i < 3; ++i) RunOnMainLoop([&, i] { log.Add(std::to_string(i)); });
  RunUntil([&] { return log.Size() == 4; });
  EXPECT_EQ(log.Entries, (std::vector<std::string>{"0", "1", "2", "idle"}));
}

TEST_F(MainLoopTest, IdleWorkFromAnotherThreadRunsHere) {
  std::thread([&] { RunWhenIdle([&] { log.Add("idle"); }); }).join();
  RunUntil([&] { return log.Size() == 1; });
  ExpectAllOnThisThread();
}

// Timers: each runs once, on this thread; a cancelled one never runs (one due before the last
// would have run before it), also when cancelled or started from another thread.
TEST_F(MainLoopTest, TimersRunOnceUnlessCancelled) {
  const unsigned cancelled = RunAfter(1, [&] { log.Add("cancelled"); });
  EXPECT_NE(cancelled, 0u);
  RunAfter(0, [&] { log.Add("zero"); });
  unsigned cancelledHere = 0;
  std::thread([&] {
    CancelRunAfter(cancelled);
    RunAfter(1, [&] { log.Add("from thread"); });
    cancelledHere = RunAfter(1, [&] { log.Add("from thread, cancelled"); });
  }).join();
  CancelRunAfter(cancelledHere);
  RunAfter(40, [&] { log.Add("last"); });
  RunUntil([&] { return log.Size() == 3; });
  ExpectAllOnThisThread();
  ASSERT_EQ(log.Entries.size(), 3u);
  EXPECT_EQ(log.Entries[2], "last");
  std::sort(log.Entries.begin(), log.Entries.end() - 1);
  EXPECT_EQ(log.Entries, (std::vector<std::string>{"from thread", "zero", "last"}));
  CancelRunAfter(0);  // no timer: nothing happens
}

TEST_F(MainLoopTest, BackgroundWorkRunsElsewhereAndEndsHere) {
  std::optional<std::thread::id> worker;
  bool done = false;
  RunOffInterfaceThread([&] { worker = std::this_thread::get_id(); },
                        [&] {
                          done = true;
                          log.Add("done");
                        });
  RunUntil([&] { return done; });
  ASSERT_TRUE(worker.has_value());
  EXPECT_NE(*worker, std::this_thread::get_id());
  ExpectAllOnThisThread();
}

// Failed work still ends: its `done` runs.
TEST_F(MainLoopTest, BackgroundWorkThatThrowsStillEnds) {
  bool done = false;
  RunOffInterfaceThread([] { throw std::runtime_error("failed"); }, [&] { done = true; });
  RunUntil([&] { return done; });
}

// A queue's tasks run one after another on one worker, their `done` here in the same order;
// its end waits for the tasks given, not for their `done`.
TEST_F(MainLoopTest, WorkQueueKeepsOrderAndItsEndWaitsForTheWork) {
  constexpr int kTasks = 50;
  std::vector<int> worked;
  std::vector<std::thread::id> workers;
  {
    TWorkQueue queue;
    for (int i = 0; i < kTasks; ++i) {
      queue.Run(
          [&, i] {
            worked.push_back(i);
            workers.push_back(std::this_thread::get_id());
          },
          [&, i] { log.Add(std::to_string(i)); });
    }
  }
  EXPECT_EQ(worked.size(), std::size_t{kTasks});
  EXPECT_EQ(log.Size(), 0u);
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(worked[i], i);
  for (const auto& id : workers) {
    EXPECT_EQ(id, workers[0]);
    EXPECT_NE(id, std::this_thread::get_id());
  }
  RunUntil([&] { return log.Size() == kTasks; });
  ExpectAllOnThisThread();
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(log.Entries[i], std::to_string(i));
}

}  // namespace
}  // namespace kru::test
