#pragma once
// Helpers for tests that drive real windows: start programs, find their windows with
// xdotool, read what the window manager reports with xprop/xwininfo, send keys.

#include <glib.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kru::uitest {

// Runs a program to its end and returns its standard output.
std::string Capture(const std::vector<std::string>& argv, int* exitCode = nullptr);

// A started program, killed (with its process group) when this goes away.
class TProcess {
 public:
  TProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;
  pid_t Pid() const { return pid_; }
  // Exit code, or -1 when it did not end within `seconds`.
  int WaitExit(double seconds);
  bool Running();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// Visible windows whose title matches the regular expression exactly (^...$ implied),
// optionally only those of one process.
std::vector<std::string> FindWindows(const std::string& title, pid_t pid = 0);
// Polls until such a window exists; empty when none appeared within `seconds`.
std::string WaitWindow(const std::string& title, pid_t pid = 0, double seconds = 20);
// Polls until no such window is visible.
bool WaitNoWindow(const std::string& title, pid_t pid = 0, double seconds = 20);
// Polls until `check` holds.
bool WaitUntil(const std::function<bool()>& check, double seconds = 20);

std::string Prop(const std::string& window, const std::string& property);
pid_t WindowPid(const std::string& window);

struct TGeometry {
  int X = 0, Y = 0, Width = 0, Height = 0;
};
// Position and size of the window itself, as X reports them (frame excluded).
TGeometry Geometry(const std::string& window);
// Size of the frame the window manager drew around it (left, right, top, bottom).
std::vector<int> FrameExtents(const std::string& window);

// Gives the window the focus, then sends keys or text to it.
void Focus(const std::string& window);
void Keys(const std::string& window, const std::vector<std::string>& keys);
void Type(const std::string& window, const std::string& text);

}  // namespace kru::uitest
