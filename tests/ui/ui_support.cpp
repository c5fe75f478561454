/*
 * Test helpers that drive real X11 windows by running command-line tools and parsing their text
 * output. Capture runs a tool to completion and returns its stdout, and the window queries,
 * geometry reads and key sending are all built on it. TProcess starts the program under test in
 * its own process group, so its destructor can kill everything it spawned. WaitUntil polls a
 * condition, and WaitWindow and WaitNoWindow use it to wait for window titles to appear or
 * disappear.
 */
#include "ui_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

namespace kru::uitest {
namespace {

// Builds the null-terminated pointer array that g_spawn_sync and execvp expect. The pointers refer
// into `v`, so `v` must outlive the result.
std::vector<gchar*> Raw(const std::vector<std::string>& v) {
  std::vector<gchar*> r;
  for (const auto& s : v) r.push_back(const_cast<gchar*>(s.c_str()));
  r.push_back(nullptr);
  return r;
}

}  // namespace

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
  // A tool killed by a signal, or one that could not be spawned, reports -1 instead of an exit
  // code.
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TProcess::TProcess(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env) {
  pid_ = fork();
  if (pid_ == 0) {
    // Puts the child in its own process group, so the destructor's kill(-pid_) also reaches any
    // processes it starts.
    setpgid(0, 0);
    for (const auto& [k, v] : env) {
      // A key of the form "UNSET:NAME" with an empty value removes NAME, for example
      // "UNSET:DISPLAY" unsets DISPLAY. The 6 skips the "UNSET:" prefix. Every other key is set or
      // overwritten.
      if (v.empty() && k.rfind("UNSET:", 0) == 0)
        unsetenv(k.substr(6).c_str());
      else
        setenv(k.c_str(), v.c_str(), 1);
    }
    auto raw = Raw(argv);
    execvp(raw[0], raw.data());
    // Reached only if exec failed. 127 lets WaitExit see a program that could not be started.
    _exit(127);
  }
}

TProcess::~TProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(-pid_, SIGKILL);
    // Also kills the child directly, for when it has not yet made its own group.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  } else if (pid_ > 0) {
    kill(-pid_, SIGKILL);  // whatever it left behind in its group
  }
}

bool TProcess::Running() {
  if (reaped_) return false;
  // Once reaped, the pid is never waited on again and status_ keeps the final status.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

int TProcess::WaitExit(double seconds) {
  WaitUntil([this] { return !Running(); }, seconds);
  if (!reaped_) return -1;
  // A signal death maps to 128 plus the signal number, so SIGKILL (9) gives 137.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

bool WaitUntil(const std::function<bool()>& check, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    // The check runs before the deadline test, so it is tried at least once even when `seconds` is
    // zero. After that it is retried every 50 ms.
    if (check()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::vector<std::string> FindWindows(const std::string& title, pid_t pid) {
  std::vector<std::string> argv = {"xdotool", "search", "--onlyvisible"};
  // With --all, a window must match both the pid and the title.
  if (pid) argv.insert(argv.end(), {"--all", "--pid", std::to_string(pid)});
  // The title stays a regular expression, only anchored, so characters such as '.' or '(' keep
  // their regex meaning.
  argv.insert(argv.end(), {"--name", "^" + title + "$"});
  std::istringstream in(Capture(argv));
  std::vector<std::string> ids;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) ids.push_back(line);
  return ids;
}

std::string WaitWindow(const std::string& title, pid_t pid, double seconds) {
  std::string found;
  WaitUntil(
      [&] {
        const auto ids = FindWindows(title, pid);
        // When several windows match, only the first id xdotool printed is returned.
        if (!ids.empty()) found = ids.front();
        return !found.empty();
      },
      seconds);
  return found;
}

bool WaitNoWindow(const std::string& title, pid_t pid, double seconds) {
  return WaitUntil([&] { return FindWindows(title, pid).empty(); }, seconds);
}

std::string Prop(const std::string& window, const std::string& property) {
  return Capture({"xprop", "-id", window, property});
}

pid_t WindowPid(const std::string& window) {
  // atoi yields 0 when xdotool prints nothing, for example when the window has no pid property.
  return static_cast<pid_t>(std::atoi(Capture({"xdotool", "getwindowpid", window}).c_str()));
}

TGeometry Geometry(const std::string& window) {
  TGeometry g;
  std::istringstream in(Capture({"xwininfo", "-id", window}));
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const int value = std::atoi(line.c_str() + colon + 1);
    if (key.find("Absolute upper-left X") != std::string::npos) g.X = value;
    if (key.find("Absolute upper-left Y") != std::string::npos) g.Y = value;
    // Matches only lines that start with "  Width", such as "  Width: 640", so other lines that
    // contain the word are ignored. Any field not found stays 0.
    if (key.find("  Width") == 0) g.Width = value;
    if (key.find("  Height") == 0) g.Height = value;
  }
  return g;
}

std::vector<int> FrameExtents(const std::string& window) {
  const std::string text = Prop(window, "_NET_FRAME_EXTENTS");
  std::vector<int> extents;
  const auto eq = text.find('=');
  if (eq == std::string::npos) return {0, 0, 0, 0};
  std::istringstream in(text.substr(eq + 1));
  // Output like "_NET_FRAME_EXTENTS(CARDINAL) = 1, 2, 30, 4" splits at the commas into {1, 2, 30,
  // 4}. A property that is not set prints no '=' and yields zeros.
  for (std::string part; std::getline(in, part, ',');) extents.push_back(std::atoi(part.c_str()));
  // Pads with zeros, or cuts extra values, so callers can always index 0 to 3.
  extents.resize(4);
  return extents;
}

void Focus(const std::string& window) {
  Capture({"xdotool", "windowactivate", "--sync", window});
  Capture({"xdotool", "windowfocus", "--sync", window});
}

void Keys(const std::string& window, const std::vector<std::string>& keys) {
  Focus(window);
  // Sends the keys 60 ms apart.
  std::vector<std::string> argv = {"xdotool", "key", "--delay", "60"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  Capture(argv);
}

void Type(const std::string& window, const std::string& text) {
  Focus(window);
  Capture({"xdotool", "type", "--delay", "60", text});
}

}  // namespace kru::uitest
