/*
 * Runs programs for tests in three ways: a shell command line read to its end through popen, a
 * program searched in PATH run to its end with GLib keeping only its standard output, and a forked
 * child that a TProcess polls, reaps and kills. The child is put in its own process group, so
 * killing the group also reaches the programs it started. Raw builds the null-ended pointer array
 * that exec-style calls take; the pointers borrow the strings' storage, so the strings must
 * outlive its use. WaitExit polls Running through WaitUntil every 50 ms, and Running keeps the
 * exit status for WaitExit.
 */
#include "support/process.h"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace kru::test {
namespace {

std::vector<gchar*> Raw(const std::vector<std::string>& v) {
  std::vector<gchar*> r;
  for (const auto& s : v) r.push_back(const_cast<gchar*>(s.c_str()));
  r.push_back(nullptr);
  return r;
}

}  // namespace

// Each single quote inside becomes '\'' (close the quote, add an escaped quote, reopen it), so
// it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'') {
      r += "'\\''";
    } else {
      r += c;
    }
  }
  return r + "'";
}

TRunResult Shell(const std::string& commandLine) {
  TRunResult result{-1, {}};
  // With stderr sent into the pipe as well, Output holds both streams in the order they were
  // written.
  std::FILE* p = ::popen((commandLine + " </dev/null 2>&1").c_str(), "r");
  if (!p) return result;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) result.Output.append(buf, n);
  const int status = ::pclose(p);
  // A run ended by a signal reports 128 plus the signal number, as shells do: SIGKILL (9) gives
  // 137. ExitCode stays -1 only when popen fails.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string Capture(const std::vector<std::string>& argv, int* exitCode) {
  auto raw = Raw(argv);
  gchar* out = nullptr;
  gint status = -1;
  std::string result;
  if (g_spawn_sync(nullptr, raw.data(), nullptr,
                   GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
                   &out, nullptr, &status, nullptr)) {
    result = out ? out : "";
  }
  g_free(out);
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TProcess::TProcess(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env) {
  pid_ = fork();
  if (pid_ == 0) {
    // This runs in the child; the new group's id equals its pid, which is what kill(-pid_) in the
    // destructor relies on.
    setpgid(0, 0);
    for (const auto& [k, v] : env) {
      // An entry is removed only when its value is empty and its key starts with UNSET:. The
      // substr(6) drops that six-character prefix.
      if (v.empty() && k.rfind("UNSET:", 0) == 0)
        unsetenv(k.substr(6).c_str());
      else
        setenv(k.c_str(), v.c_str(), 1);
    }
    auto raw = Raw(argv);
    execvp(raw[0], raw.data());
    // Reached only when exec fails. The 127 matches the shell's code for a missing command, and
    // _exit skips the atexit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
}

TProcess::~TProcess() {
  if (pid_ > 0 && !reaped_) {
    // The group goes first, then the pid alone in case it is no longer in that group. The blocking
    // waitpid then reaps it.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  } else if (pid_ > 0) {
    kill(-pid_, SIGKILL);  // whatever it left behind in its group
  }
}

bool TProcess::Running() {
  if (reaped_) return false;
  // WNOHANG makes waitpid return 0 while the child runs. Once it is reaped, status_ is kept and
  // the pid is never waited on again.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

int TProcess::WaitExit(double seconds) {
  WaitUntil([this] { return !Running(); }, seconds);
  if (!reaped_) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

bool WaitUntil(const std::function<bool()>& check, double seconds) {
  // The check always runs at least once, even with zero seconds, before the deadline can end the
  // loop.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace kru::test
