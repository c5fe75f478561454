#include "platform/system/background_work.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/system/main_loop.h"
#include "platform/win32/system/main_loop_thread.h"

namespace kru {

namespace {

struct TTask {
  std::function<void()> Work;
  std::function<void()> Done;
};

void RunTask(TTask task) {
  try {
    task.Work();
  } catch (...) {
    // The work reports its own failures through what `done` reads.
  }
  if (task.Done) RunOnMainLoop(std::move(task.Done));
}

}  // namespace

// The work is handed over from the interface thread: claiming it here keeps a worker whose
// `done` comes first from being taken for it.
void RunOffInterfaceThread(std::function<void()> work, std::function<void()> done) {
  ClaimInterfaceThread();
  std::thread([task = TTask{std::move(work), std::move(done)}]() mutable {
    RunTask(std::move(task));
  }).detach();
}

struct TWorkQueue::TState {
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<TTask> Tasks;
  bool Closing = false;
  std::thread Worker;

  void Serve() {
    for (;;) {
      TTask task;
      {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [this] { return Closing || !Tasks.empty(); });
        if (Tasks.empty()) return;  // closing, and everything given has run
        task = std::move(Tasks.front());
        Tasks.pop_front();
      }
      RunTask(std::move(task));
    }
  }
};

TWorkQueue::TWorkQueue() : FState(std::make_unique<TState>()) {
  ClaimInterfaceThread();
  FState->Worker = std::thread([state = FState.get()] { state->Serve(); });
}

TWorkQueue::~TWorkQueue() {
  {
    std::lock_guard guard(FState->Lock);
    FState->Closing = true;
  }
  FState->Changed.notify_one();
  FState->Worker.join();
}

void TWorkQueue::Run(std::function<void()> work, std::function<void()> done) {
  {
    std::lock_guard guard(FState->Lock);
    FState->Tasks.push_back(TTask{std::move(work), std::move(done)});
  }
  FState->Changed.notify_one();
}

}  // namespace kru
