/*
 * Wraps GLib idle and timeout sources. Each call copies the work into a heap std::function that
 * the source runs once. The source's destroy callback frees that copy, including when the source
 * is removed before it runs.
 */
#include "platform/system/main_loop.h"

#include <glib.h>

namespace kru {
namespace {

gboolean RunOnce(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  // Removing the source after its one run triggers Free.
  return G_SOURCE_REMOVE;
}

void Free(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void RunWhenIdle(std::function<void()> work) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, RunOnce, new std::function<void()>(std::move(work)),
                  Free);
}

void RunOnMainLoop(std::function<void()> work) {
  g_idle_add_full(G_PRIORITY_DEFAULT, RunOnce, new std::function<void()>(std::move(work)), Free);
}

unsigned RunAfter(unsigned milliseconds, std::function<void()> work) {
  return g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, RunOnce,
                            new std::function<void()>(std::move(work)), Free);
}

void CancelRunAfter(unsigned id) {
  // GLib never hands out 0 as a source id, so 0 is treated as nothing to cancel.
  if (id != 0) g_source_remove(id);
}

void RunMainLoopOnce() {
  // Blocks until an event is ready on the default context.
  g_main_context_iteration(nullptr, TRUE);
}

}  // namespace kru
