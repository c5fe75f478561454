/*
 * Puts an icon in the notification area and routes its events. Each TNotifyIcon makes a hidden
 * top-level window of a class registered once. The window's procedure finds the object through the
 * window's user data, set at WM_NCCREATE from the creation parameter, and runs the click and
 * balloon handlers. Show keeps a copy of the icon and stores the tooltip as the window's title, so
 * Add can rebuild the icon from that state when TaskbarCreated arrives while FWanted is set.
 */
#include "platform/win32/system/notify_icon.h"

#include <shellapi.h>

#include <algorithm>

#include "platform/win32/system/wide_text.h"

namespace kru::win32 {

namespace {

// One icon per window, so the window handle together with this id identifies it to the shell.
constexpr UINT kIconId = 1;

// Copies text into a fixed field of NOTIFYICONDATAW, cut so that it ends with its null and
// no half of a surrogate pair.
template <std::size_t N>
void CopyField(wchar_t (&field)[N], const std::string& text) {
  const std::wstring wide = Widen(text);
  std::size_t length = std::min(wide.size(), N - 1);
  // The trim happens only when the text was cut. For example, 200 units into the 128-unit tooltip
  // field keep 127. If unit 126 is a high surrogate, only 126 are kept, so the pair is not split.
  if (length > 0 && length < wide.size() && IS_HIGH_SURROGATE(wide[length - 1])) --length;
  std::copy_n(wide.data(), length, field);
  field[length] = L'\0';
}

// cbSize tells the shell which layout of the structure it receives.
NOTIFYICONDATAW IconData(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

ATOM WindowClass(WNDPROC procedure) {
  // The lambda runs only on the first call, so any later `procedure` is ignored. Every caller
  // passes WindowMessage.
  static const ATOM atom = [procedure] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = TNotifyIcon::kWindowClass;
    return ::RegisterClassExW(&windowClass);
  }();
  return atom;
}

// Explorer sends this to the top-level windows when it starts again with an empty tray.
UINT TaskbarCreatedMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

void Run(const std::function<void()>& handler) {
  // A copy: the handler may destroy the icon and with it this function.
  if (const std::function<void()> run = handler) run();
}

}  // namespace

// The window is a parentless popup rather than message-only, because only top-level windows
// receive the TaskbarCreated broadcast. `this` travels as the creation parameter. If creation
// fails, FWindow is null and Show returns false.
TNotifyIcon::TNotifyIcon()
    : FWindow(::CreateWindowExW(0, MAKEINTATOM(WindowClass(&TNotifyIcon::WindowMessage)), L"",
                                WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, ::GetModuleHandleW(nullptr),
                                this)) {
  // Registers the message before the procedure first compares against it.
  TaskbarCreatedMessage();
}

// The user data is cleared before DestroyWindow, so the messages sent during destruction find no
// object and go to DefWindowProc.
TNotifyIcon::~TNotifyIcon() {
  Hide();
  if (FWindow != nullptr) {
    ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    ::DestroyWindow(FWindow);
  }
  if (FIcon != nullptr) ::DestroyIcon(FIcon);
}

bool TNotifyIcon::Show(HICON icon, const std::string& tooltip) {
  if (FWindow == nullptr) return false;
  if (FIcon != nullptr) ::DestroyIcon(FIcon);
  // The copy is owned here and freed on the next Show or in the destructor. The caller keeps its
  // own icon.
  FIcon = ::CopyIcon(icon != nullptr ? icon : ::LoadIconW(nullptr, IDI_APPLICATION));
  ::SetWindowTextW(FWindow, Widen(tooltip).c_str());
  FWanted = true;
  // Already in the area: only the icon and tip change. The callback message set by Add stays.
  if (FShown) {
    NOTIFYICONDATAW data = IconData(FWindow);
    data.uFlags = NIF_ICON | NIF_TIP;
    data.hIcon = FIcon;
    CopyField(data.szTip, tooltip);
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
  }
  // If Add fails, FWanted still stays set, so a later TaskbarCreated tries again.
  FShown = Add();
  return FShown;
}

bool TNotifyIcon::Add() {
  NOTIFYICONDATAW data = IconData(FWindow);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kIconMessage;
  data.hIcon = FIcon;
  // The +1 leaves room for the terminating null. The string is then cut to the count actually
  // copied.
  std::wstring tip(static_cast<std::size_t>(::GetWindowTextLengthW(FWindow)) + 1, L'\0');
  tip.resize(static_cast<std::size_t>(
      ::GetWindowTextW(FWindow, tip.data(), static_cast<int>(tip.size()))));
  // Passes through the same cut as Show, so a re-added icon shows the same tip.
  CopyField(data.szTip, Narrow(tip));
  return ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void TNotifyIcon::Hide() {
  // Cleared even when the icon is not shown, so a restarted taskbar does not bring it back.
  FWanted = false;
  if (!FShown) return;
  FShown = false;
  NOTIFYICONDATAW data = IconData(FWindow);
  ::Shell_NotifyIconW(NIM_DELETE, &data);
}

bool TNotifyIcon::ShowBalloon(const std::string& title, const std::string& text) {
  if (!FShown) return false;
  NOTIFYICONDATAW data = IconData(FWindow);
  data.uFlags = NIF_INFO;
  CopyField(data.szInfoTitle, title);
  // An empty text would take the balloon away instead of showing it.
  CopyField(data.szInfo, text.empty() ? std::string(" ") : text);
  data.dwInfoFlags = NIIF_USER;
  return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

LRESULT CALLBACK TNotifyIcon::WindowMessage(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  // Messages that arrive before WM_NCCREATE find no pointer and go to DefWindowProc.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TNotifyIcon*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  if (message == kIconMessage) {
    // The low word of lParam holds the mouse message or the balloon notice.
    switch (LOWORD(lParam)) {
      case WM_LBUTTONUP:
        Run(self->OnLeftClick);
        break;
      case WM_RBUTTONUP:
        Run(self->OnRightClick);
        break;
      case NIN_BALLOONUSERCLICK:
        Run(self->OnBalloonClick);
        break;
      case NIN_BALLOONTIMEOUT:
      case NIN_BALLOONHIDE:
        Run(self->OnBalloonGone);
        break;
      default:
        break;
    }
    return 0;
  }
  // Only an icon still wanted is re-added. Its FShown then follows whether the shell took it.
  if (message == TaskbarCreatedMessage() && self->FWanted) {
    self->FShown = self->Add();
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace kru::win32
