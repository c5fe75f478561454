#pragma once
// An icon in the notification area (Shell_NotifyIconW) with a hidden window of its own, which
// receives the icon's mouse events and the notices of its balloons.

#include <windows.h>

#include <functional>
#include <string>

namespace kru::win32 {

class TNotifyIcon {
 public:
  // The class of the hidden window, whose title is the tooltip.
  static constexpr const wchar_t* kWindowClass = L"KestruneNotifyIcon";
  // The message the notification area sends to the hidden window; its lParam is the mouse
  // message (WM_LBUTTONUP, WM_RBUTTONUP...) or the balloon notice (NIN_BALLOONUSERCLICK...).
  static constexpr UINT kIconMessage = WM_APP + 1;

  TNotifyIcon();
  ~TNotifyIcon();
  TNotifyIcon(const TNotifyIcon&) = delete;
  TNotifyIcon& operator=(const TNotifyIcon&) = delete;

  // Adds the icon with a copy of `icon` (the system's application icon when null), or
  // changes it; false when the notification area refuses it.
  bool Show(HICON icon, const std::string& tooltip);
  void Hide();
  bool Shown() const { return FShown; }
  // A balloon over the icon; the icon must be shown.
  bool ShowBalloon(const std::string& title, const std::string& text);

  HWND Window() const { return FWindow; }

  // Each runs from the hidden window's procedure and may destroy this object.
  std::function<void()> OnLeftClick;
  std::function<void()> OnRightClick;
  std::function<void()> OnBalloonClick;
  std::function<void()> OnBalloonGone;

 private:
  static LRESULT CALLBACK WindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool Add();

  HWND FWindow;
  HICON FIcon = nullptr;
  bool FShown = false;
  // Asked to show: a notification area that starts later takes the icon then.
  bool FWanted = false;
};

}  // namespace kru::win32
