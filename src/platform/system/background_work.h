#pragma once
// Work that would freeze the window when done on the interface thread: it runs on a worker
// thread, and what follows it runs on the interface thread's main loop afterwards.

#include <functional>
#include <memory>

namespace kru {

// Runs `work` on a thread of its own, then `done` on the interface thread. Nothing waits for
// the work: `done` must check that what it touches still exists.
void RunOffInterfaceThread(std::function<void()> work, std::function<void()> done);

// Work that must keep its order: one task after another on one worker thread, each task's
// `done` on the interface thread in the same order. The destructor waits for the tasks
// already given, so they may use what outlives the queue; their `done` still runs later.
class TWorkQueue {
 public:
  TWorkQueue();
  ~TWorkQueue();
  TWorkQueue(const TWorkQueue&) = delete;
  TWorkQueue& operator=(const TWorkQueue&) = delete;

  void Run(std::function<void()> work, std::function<void()> done);

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

}  // namespace kru
