/*
 * Wraps xdotool, xprop and xwininfo, run through Capture, and passes windows around as the decimal
 * id strings xdotool prints. FindWindows is the search that WaitWindow and WaitNoWindow poll
 * through WaitUntil. The readers parse each tool's text and fall back to zeros or empty text when
 * the tool prints nothing usable. Keys and Type call Focus first, so input reaches that window.
 */
#include "support/windows.h"

#include <cstdlib>
#include <sstream>

namespace kru::test {

std::vector<std::string> FindWindows(const std::string& title, pid_t pid) {
  std::vector<std::string> argv = {"xdotool", "search", "--onlyvisible"};
  // A pid of 0 means any process. --all makes xdotool require every criterion at once (visible,
  // pid and name) rather than any one of them.
  if (pid) argv.insert(argv.end(), {"--all", "--pid", std::to_string(pid)});
  // The title is anchored but not escaped, so regular-expression characters in it keep their
  // meaning.
  argv.insert(argv.end(), {"--name", "^" + title + "$"});
  std::istringstream in(Capture(argv));
  std::vector<std::string> ids;
  // xdotool prints one id per line. Blank lines are skipped, so an empty result means either no
  // match or no output at all.
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) ids.push_back(line);
  return ids;
}

std::string WaitWindow(const std::string& title, pid_t pid, double seconds) {
  std::string found;
  WaitUntil(
      [&] {
        const auto ids = FindWindows(title, pid);
        // found stays empty until a poll sees at least one id, and the first id found ends the
        // wait.
        if (!ids.empty()) found = ids.front();
        return !found.empty();
      },
      seconds);
  return found;
}

bool WaitNoWindow(const std::string& title, pid_t pid, double seconds) {
  return WaitUntil([&] { return FindWindows(title, pid).empty(); }, seconds);
}

std::string WindowName(const std::string& window) {
  std::string name = Capture({"xdotool", "getwindowname", window});
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}

std::string Prop(const std::string& window, const std::string& property) {
  return Capture({"xprop", "-id", window, property});
}

pid_t WindowPid(const std::string& window) {
  // atoi gives 0 when the tool prints nothing, for instance for a window without a known process,
  // so callers test for a pid above 0.
  return static_cast<pid_t>(std::atoi(Capture({"xdotool", "getwindowpid", window}).c_str()));
}

TGeometry Geometry(const std::string& window) {
  TGeometry g;
  std::istringstream in(Capture({"xwininfo", "-id", window}));
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    // atoi skips the blanks after the colon, so a line such as "  Absolute upper-left X:  120"
    // yields 120.
    const int value = std::atoi(line.c_str() + colon + 1);
    if (key.find("Absolute upper-left X") != std::string::npos) g.X = value;
    if (key.find("Absolute upper-left Y") != std::string::npos) g.Y = value;
    // These keys are matched at the start of the line, with xwininfo's two-space indent, so lines
    // that merely contain the word elsewhere are not taken.
    if (key.find("  Width") == 0) g.Width = value;
    if (key.find("  Height") == 0) g.Height = value;
  }
  return g;
}

std::vector<int> FrameExtents(const std::string& window) {
  const std::string text = Prop(window, "_NET_FRAME_EXTENTS");
  std::vector<int> extents;
  const auto eq = text.find('=');
  // xprop prints a line like "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 28, 1". When the property is
  // not set there is no '=', and the result is four zeros.
  if (eq == std::string::npos) return {0, 0, 0, 0};
  std::istringstream in(text.substr(eq + 1));
  for (std::string part; std::getline(in, part, ',');) extents.push_back(std::atoi(part.c_str()));
  // Pads with zeros, or cuts, to exactly four values.
  extents.resize(4);
  return extents;
}

void Focus(const std::string& window) {
  // windowactivate asks the window manager to raise the window, then windowfocus sets the X focus
  // directly. --sync makes each call wait until its change has happened.
  Capture({"xdotool", "windowactivate", "--sync", window});
  Capture({"xdotool", "windowfocus", "--sync", window});
}

bool HasKeyboardFocus(const std::string& window) {
  std::string focus = Capture({"xdotool", "getwindowfocus"});
  while (!focus.empty() && (focus.back() == '\n' || focus.back() == '\r')) focus.pop_back();
  // An empty window id never counts as focused, even when getwindowfocus printed nothing.
  return !window.empty() && focus == window;
}

void Keys(const std::string& window, const std::vector<std::string>& keys) {
  Focus(window);
  // Waits 60 ms between keys.
  std::vector<std::string> argv = {"xdotool", "key", "--delay", "60"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  Capture(argv);
}

void Type(const std::string& window, const std::string& text) {
  Focus(window);
  Capture({"xdotool", "type", "--delay", "60", text});
}

}  // namespace kru::test
