#pragma once
// What the shell's tests share: a shown top-level window of their own, the message loop run
// until something happened, and xdotool (a Linux program, which Wine starts like any other)
// for the person's clicks on the X display the suite runs on.

#include <windows.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

namespace kru::test {

class TTestWindow {
 public:
  TTestWindow();
  ~TTestWindow();
  TTestWindow(const TTestWindow&) = delete;
  TTestWindow& operator=(const TTestWindow&) = delete;

  HWND Handle() const { return FWindow; }
  // Forgets the window after it was destroyed elsewhere.
  void Destroy();
  // The command ids of the WM_COMMAND messages that reached the window's own procedure.
  const std::vector<UINT>& Commands() const { return FCommands; }

 private:
  static LRESULT CALLBACK WindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND FWindow;
  std::vector<UINT> FCommands;
};

// Runs the thread's messages until `done` holds, for at most a generous while; the answer of
// `done` at the end.
bool PumpUntil(const std::function<bool()>& done);
// Runs the messages already queued.
void PumpPending();

// The path of xdotool on the Linux side (the suite's script names it); empty without one.
std::string XdotoolPath();
// Runs xdotool with these arguments and waits for it; false when it could not start or
// failed. The events it makes reach the windows once their thread runs its messages.
bool Xdotool(const std::string& arguments);
// Clicks with the first button at a point of the screen (Wine's screen is the X display's).
bool ClickAt(POINT at);
POINT CenterOf(const RECT& rect);
// On a thread of its own: waits until a pop-up menu shows, then clicks its item at
// `position` of `menu` (the thread that opened the menu is then inside the menu's loop).
std::future<bool> ClickMenuItemOnceShown(HMENU menu, UINT position);

}  // namespace kru::test
