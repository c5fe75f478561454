#include "platform/system/background_work.h"

#include <glib.h>

#include <thread>
#include <utility>

namespace kru {

namespace {

struct TTask {
  std::function<void()> Work;
  std::function<void()> Done;
};

// Hands the task's `done` to the default main context, which the interface thread runs. A
// source attached from here is always dispatched there (g_main_context_invoke could run it
// on this thread while the context is free).
void FinishOnInterfaceThread(TTask* task) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto* finished = static_cast<TTask*>(data);
        if (finished->Done) finished->Done();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<TTask*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

void RunTask(TTask* task) {
  try {
    task->Work();
  } catch (...) {
    // The work reports its own failures through what `done` reads.
  }
  FinishOnInterfaceThread(task);
}

}  // namespace

void RunOffInterfaceThread(std::function<void()> work, std::function<void()> done) {
  auto* task = new TTask{std::move(work), std::move(done)};
  std::thread([task] { RunTask(task); }).detach();
}

struct TWorkQueue::TState {
  GThreadPool* Pool = nullptr;
};

TWorkQueue::TWorkQueue() : FState(std::make_unique<TState>()) {
  // One thread at most: the pool runs its tasks in the order they were pushed.
  FState->Pool =
      g_thread_pool_new([](gpointer data, gpointer) { RunTask(static_cast<TTask*>(data)); },
                        nullptr, 1, FALSE, nullptr);
}

TWorkQueue::~TWorkQueue() {
  g_thread_pool_free(FState->Pool, FALSE, TRUE);
}

void TWorkQueue::Run(std::function<void()> work, std::function<void()> done) {
  g_thread_pool_push(FState->Pool, new TTask{std::move(work), std::move(done)}, nullptr);
}

}  // namespace kru
