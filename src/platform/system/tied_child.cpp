/*
 * Runs a child program and blocks until it ends, forwarding termination signals to it. A private
 * GLib main context holds Unix signal sources for SIGTERM, SIGINT and SIGHUP, plus a child watch.
 * Once a signal has been passed on, it also holds a kill timer. All of these share one TWait
 * record, which the callbacks fill in. The loop runs until the child watch reports the child's
 * status; then every source is destroyed and the context released before the status, or the spawn
 * error, becomes the result.
 */
#include "platform/system/tied_child.h"

#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <stdexcept>

namespace kru {
namespace {

// A child that does not end within this after the signal was passed on is killed.
constexpr unsigned kGraceMs = 5000;

// State shared by all the callbacks through their data pointer: Signal is the last signal passed
// on, Status the raw wait status.
struct TWait {
  GMainLoop* Loop = nullptr;
  GPid Child = 0;
  pid_t Parent = 0;
  int Status = 0;
  int Signal = 0;
  GSource* KillTimer = nullptr;
};

void TieToParent(gpointer data) {
  // Runs in the child between fork and exec.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent-death signal only exists from this point on, so a parent that died right after the
  // fork is caught by comparing pids, and the child exits instead of running orphaned.
  if (::getppid() != static_cast<TWait*>(data)->Parent) ::_exit(127);
}

void ChildEnded(GPid, gint status, gpointer data) {
  auto* wait = static_cast<TWait*>(data);
  wait->Status = status;
  g_main_loop_quit(wait->Loop);
}

gboolean KillChild(gpointer data) {
  ::kill(static_cast<TWait*>(data)->Child, SIGKILL);
  return G_SOURCE_REMOVE;
}

template <int Signal>
gboolean PassOn(gpointer data) {
  auto* wait = static_cast<TWait*>(data);
  wait->Signal = Signal;
  ::kill(wait->Child, Signal);
  // Only the first forwarded signal starts the timer; later signals are resent without extending
  // the grace period.
  if (wait->KillTimer == nullptr) {
    wait->KillTimer = g_timeout_source_new(kGraceMs);
    g_source_set_callback(wait->KillTimer, KillChild, wait, nullptr);
    g_source_attach(wait->KillTimer, g_main_loop_get_context(wait->Loop));
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int RunTiedChild(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<gchar*> args, vars;
  for (const auto& a : argv) args.push_back(const_cast<gchar*>(a.c_str()));
  for (const auto& v : env) vars.push_back(const_cast<gchar*>(v.c_str()));
  args.push_back(nullptr);
  vars.push_back(nullptr);

  TWait wait;
  wait.Parent = ::getpid();
  // The signals are taken before the child exists, so none is lost in between.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  wait.Loop = g_main_loop_new(context, FALSE);
  std::vector<GSource*> sources;
  auto attach = [&](GSource* source, GSourceFunc func) {
    g_source_set_callback(source, func, &wait, nullptr);
    g_source_attach(source, context);
    sources.push_back(source);
  };
  attach(g_unix_signal_source_new(SIGTERM), PassOn<SIGTERM>);
  attach(g_unix_signal_source_new(SIGINT), PassOn<SIGINT>);
  attach(g_unix_signal_source_new(SIGHUP), PassOn<SIGHUP>);

  GError* error = nullptr;
  const gboolean started = g_spawn_async(
      nullptr, args.data(), vars.data(),
      static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_CHILD_INHERITS_STDIN),
      TieToParent, &wait, &wait.Child, &error);
  if (started) {
    GSource* child = g_child_watch_source_new(wait.Child);
    g_source_set_callback(child, G_SOURCE_FUNC(ChildEnded), &wait, nullptr);
    g_source_attach(child, context);
    sources.push_back(child);
    g_main_loop_run(wait.Loop);
    g_spawn_close_pid(wait.Child);
  }
  if (wait.KillTimer != nullptr) {
    g_source_destroy(wait.KillTimer);
    g_source_unref(wait.KillTimer);
  }
  for (GSource* source : sources) {
    g_source_destroy(source);
    g_source_unref(source);
  }
  g_main_loop_unref(wait.Loop);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  if (!started) {
    const std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error(message);
  }
  // A forwarded signal takes priority over the child's own status, so SIGTERM (15) gives 143 even
  // when the child exits with 0.
  if (wait.Signal != 0) return 128 + wait.Signal;
  if (WIFSIGNALED(wait.Status)) return 128 + WTERMSIG(wait.Status);
  // A status that is neither an exit nor a signal maps to 1.
  return WIFEXITED(wait.Status) ? WEXITSTATUS(wait.Status) : 1;
}

}  // namespace kru
