// TCustomForm on Win32: a top-level window of the class KestruneForm with a box filling its
// client area. The window exists for the whole life of the form; CreateWnd runs when it is
// first shown. Its outer frame is what DWM reports as the visible frame (the invisible
// resize borders around it left out), else the window rectangle.
#include "platform/ui/form.h"

#include <windows.h>
// After windows.h, which they need.
#include <dwmapi.h>

#include <algorithm>
#include <vector>

#include "platform/system/main_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/display_limits.h"
#include "platform/ui/styles.h"
#include "platform/win32/system/wide_text.h"
#include "platform/win32/ui/application_icon.h"
#include "platform/win32/ui/box_layout.h"
#include "platform/win32/ui/win32_handles.h"

namespace kru {

namespace {

constexpr wchar_t kFormClass[] = L"KestruneForm";

// What the form keeps on Win32, behind the header's opaque pointer.
struct TFormState {
  // Brush made by SetColor and owned here; nullptr means the default background.
  HBRUSH Background = nullptr;
  // Last state seen in WM_SIZE, used to raise changes only once and to spot the move in and out of
  // minimized.
  TWindowState Shown = TWindowState::wsNormal;
  // The invisible borders: the window rectangle less the visible frame, per edge.
  RECT Margins{};
  // SetBounds was called before the first showing, when the margins were not known yet.
  bool BoundsBeforeShown = false;
};

TFormState& StateOf(void* state) {
  return *static_cast<TFormState*>(state);
}

HWND H(TNativeWindow window) {
  return HwndOf(window);
}

// Styles for each border kind; bsDialog and bsToolWindow share them and differ only in ExStyleOf.
// The final return covers values outside the enum.
DWORD StyleOf(TFormBorderStyle style) {
  switch (style) {
    case TFormBorderStyle::bsNone:
      return WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
    case TFormBorderStyle::bsSingle:
      return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    case TFormBorderStyle::bsSizeable:
      return WS_OVERLAPPEDWINDOW;
    case TFormBorderStyle::bsDialog:
    case TFormBorderStyle::bsToolWindow:
      return WS_POPUP | WS_CAPTION | WS_SYSMENU;
    case TFormBorderStyle::bsSizeToolWin:
      return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  }
  return WS_OVERLAPPEDWINDOW;
}

DWORD ExStyleOf(TFormBorderStyle style) {
  switch (style) {
    case TFormBorderStyle::bsDialog:
      return WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin:
      return WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
    default:
      return WS_EX_WINDOWEDGE;
  }
}

// The point (0,0) always lies on the primary monitor, so this is its work area.
RECT PrimaryWorkArea() {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

// The rectangle the window has while neither minimized nor maximized, in screen coordinates
// (the placement's is in the coordinates of the monitor's work area).
RECT NormalWindowRect(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  ::GetWindowPlacement(window, &placement);
  RECT rect = placement.rcNormalPosition;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ::GetMonitorInfoW(::MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info);
  ::OffsetRect(&rect, info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top);
  return rect;
}

// Sends to every descendant, not only direct children, so areas nested in boxes get it too.
void Broadcast(HWND window, UINT message, WPARAM wParam) {
  struct TCall {
    UINT Message;
    WPARAM Param;
  } call{message, wParam};
  ::EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        const auto* c = reinterpret_cast<const TCall*>(data);
        ::SendMessageW(child, c->Message, c->Param, 0);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&call));
}

}  // namespace

struct TFormSignals {
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void OnSize(TCustomForm& form, WPARAM kind);
  static void OnMinMaxInfo(TCustomForm& form, MINMAXINFO& info);
};

// Keeps the client box the size of the client area and records the state changes that WM_SIZE
// reports.
void TFormSignals::OnSize(TCustomForm& form, WPARAM kind) {
  HWND window = H(form.window_);
  RECT area;
  ::GetClientRect(window, &area);
  // While minimized the client box keeps its size, so the content is not laid out for a zero area.
  if (form.client_ && kind != SIZE_MINIMIZED)
    ::MoveWindow(HwndOf(form.client_), 0, 0, area.right, area.bottom, TRUE);
  TWindowState shown;
  switch (kind) {
    case SIZE_MINIMIZED:
      shown = TWindowState::wsMinimized;
      break;
    case SIZE_MAXIMIZED:
      shown = TWindowState::wsMaximized;
      break;
    case SIZE_RESTORED:
      shown = TWindowState::wsNormal;
      break;
    // Other kinds, such as another window being maximized, change no state.
    default:
      return;
  }
  TFormState& state = StateOf(form.css_);
  if (shown == state.Shown) return;
  const bool wasMinimized = state.Shown == TWindowState::wsMinimized;
  state.Shown = shown;
  // Each state keeps the number of the change that last entered it, drawn from one increasing
  // counter.
  form.state_shown_at_[static_cast<int>(shown)] = ++form.state_changes_;
  // Only entering or leaving minimized is broadcast; maximized to normal is not.
  if (wasMinimized != (shown == TWindowState::wsMinimized))
    Broadcast(window, kFormMinimizedMessage, shown == TWindowState::wsMinimized);
}

// Limits are for the visible frame, so the invisible borders are added back. Example: margins
// 7,0,7,7 and min_w_ 300 give a minimum track width of 314; a minimum larger than the screen is
// cut to the screen first. Zero limits keep the system's values.
void TFormSignals::OnMinMaxInfo(TCustomForm& form, MINMAXINFO& info) {
  const RECT& m = StateOf(form.css_).Margins;
  const int extraW = m.left + m.right, extraH = m.top + m.bottom;
  if (form.min_w_) info.ptMinTrackSize.x = std::min(form.min_w_, ScreenSize().Width) + extraW;
  if (form.min_h_) info.ptMinTrackSize.y = std::min(form.min_h_, ScreenSize().Height) + extraH;
  if (form.max_w_) info.ptMaxTrackSize.x = form.max_w_ + extraW;
  if (form.max_h_) info.ptMaxTrackSize.y = form.max_h_ + extraH;
}

LRESULT CALLBACK TFormSignals::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TCustomForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages before the form and its state are stored, or after WM_NCDESTROY clears the pointer,
  // get default handling.
  if (form == nullptr || form->css_ == nullptr)
    return ::DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_CLOSE:
      // Close decides whether the form hides; the message never reaches DefWindowProc, so the
      // system does not destroy the window.
      form->Close();
      return 0;
    case WM_SIZE:
      // Falls through to DefWindowProc after the form's own handling.
      OnSize(*form, wParam);
      break;
    case WM_GETMINMAXINFO:
      OnMinMaxInfo(*form, *reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_ERASEBKGND: {
      RECT area;
      ::GetClientRect(window, &area);
      ::FillRect(reinterpret_cast<HDC>(wParam), &area, BackgroundBrushOf(window));
      return 1;
    }
    case WM_ACTIVATE:
      // The focus goes back where it was when the window is active again.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(window, focus)) RememberFocus(focus);
      }
      break;
    case WM_SETFOCUS: {
      // A remembered child takes the focus instead of the form; with none, default handling
      // applies.
      if (HWND child = RememberedFocus(window)) {
        ::SetFocus(child);
        return 0;
      }
      break;
    }
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

TCustomForm::TCustomForm() {
  // Initialize runs first so the thread is claimed and common controls are ready before any window
  // exists.
  Application.Initialize();
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = TFormSignals::Proc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.lpszClassName = kFormClass;
    return ::RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
  css_ = new TFormState;
  // width_ and height_ are a client size; AdjustWindowRectEx turns them into the window size for
  // the border style.
  RECT rect{0, 0, width_, height_};
  ::AdjustWindowRectEx(&rect, StyleOf(border_style_), FALSE, ExStyleOf(border_style_));
  // No WS_VISIBLE: the window stays hidden until Show, at a position the system picks; `this` goes
  // to WM_NCCREATE.
  HWND window = ::CreateWindowExW(ExStyleOf(border_style_), kFormClass, L"",
                                  StyleOf(border_style_) | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                  CW_USEDEFAULT, rect.right - rect.left, rect.bottom - rect.top,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
  window_ = NativeWindowOf(window);
  // The client box fills the client area; WM_SIZE keeps it so.
  HWND client = MakeBox(window);
  client_ = NativeWidgetOf(client);
  RECT area;
  ::GetClientRect(window, &area);
  ::MoveWindow(client, 0, 0, area.right, area.bottom, FALSE);
  ApplyApplicationIcon(window);
}

TCustomForm::~TCustomForm() {
  // Application no longer points at a form that is going away.
  if (Application.MainForm == this) Application.MainForm = nullptr;
  HWND window = H(window_);
  // The property is removed before the window goes and the brush is deleted below.
  SetFormBackground(window, nullptr);
  ::DestroyWindow(window);
  TFormState* state = &StateOf(css_);
  if (state->Background) ::DeleteObject(state->Background);
  delete state;
}

bool TCustomForm::HandleAllocated() const {
  return ::IsWindow(H(window_)) != FALSE;
}

std::string TCustomForm::Caption() const {
  HWND window = H(window_);
  // One extra character for the terminator; the string is then cut to the count actually copied.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return win32::Narrow(text);
}

void TCustomForm::SetCaption(const std::string& caption) {
  ::SetWindowTextW(H(window_), win32::Widen(FitWindowTitle(caption)).c_str());
}

void TCustomForm::MeasureFrame() const {
  HWND window = H(window_);
  // A hidden or minimized window is not measured, so the last margins stay in use.
  if (!Visible() || ::IsIconic(window)) return;
  RECT outer, visible;
  if (!::GetWindowRect(window, &outer) ||
      FAILED(::DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &visible,
                                     sizeof(visible))) ||
      ::IsRectEmpty(&visible))
    return;
  RECT& m = StateOf(css_).Margins;
  // Example: window rectangle (100,100,916,707) and visible frame (107,100,909,700) give margins
  // 7,0,7,7, so frame_w_ 14 and frame_h_ 7.
  m.left = std::max(0L, visible.left - outer.left);
  m.top = std::max(0L, visible.top - outer.top);
  m.right = std::max(0L, outer.right - visible.right);
  m.bottom = std::max(0L, outer.bottom - visible.bottom);
  frame_w_ = m.left + m.right;
  frame_h_ = m.top + m.bottom;
}

namespace {

// The visible frame of `window` as the form reports it.
RECT FrameOf(HWND window, const RECT& margins) {
  RECT rect;
  // A minimized window's rectangle is not its restored place, so the normal rectangle is used.
  if (::IsIconic(window)) {
    rect = NormalWindowRect(window);
  } else {
    ::GetWindowRect(window, &rect);
  }
  rect.left += margins.left;
  rect.top += margins.top;
  rect.right -= margins.right;
  rect.bottom -= margins.bottom;
  return rect;
}

}  // namespace

int TCustomForm::Left() const {
  // Each getter measures again first, so the margins match the window's current frame.
  MeasureFrame();
  return FrameOf(H(window_), StateOf(css_).Margins).left;
}

int TCustomForm::Top() const {
  MeasureFrame();
  return FrameOf(H(window_), StateOf(css_).Margins).top;
}

int TCustomForm::Width() const {
  MeasureFrame();
  const RECT r = FrameOf(H(window_), StateOf(css_).Margins);
  return r.right - r.left;
}

int TCustomForm::Height() const {
  MeasureFrame();
  const RECT r = FrameOf(H(window_), StateOf(css_).Margins);
  return r.bottom - r.top;
}

int TCustomForm::ClientWidth() const {
  RECT area;
  ::GetClientRect(H(window_), &area);
  return area.right;
}

int TCustomForm::ClientHeight() const {
  RECT area;
  ::GetClientRect(H(window_), &area);
  return area.bottom;
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
  FitWindowBounds(left, top, width, height);
  MeasureFrame();
  const RECT& m = StateOf(css_).Margins;
  // Margins are still zero before the first showing, so Show redoes these bounds once DWM reports
  // the borders.
  if (!shown_once_) StateOf(css_).BoundsBeforeShown = true;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  ::SetWindowPos(H(window_), nullptr, left - m.left, top - m.top, width + m.left + m.right,
                 height + m.top + m.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

// These setters read the current frame and change one value through SetBounds.
void TCustomForm::SetLeft(int left) {
  SetBounds(left, Top(), Width(), Height());
}
void TCustomForm::SetTop(int top) {
  SetBounds(Left(), top, Width(), Height());
}
void TCustomForm::SetWidth(int width) {
  SetBounds(Left(), Top(), width, Height());
}
void TCustomForm::SetHeight(int height) {
  SetBounds(Left(), Top(), Width(), height);
}

// The frame minus the client area is the border. Example: frame 816 wide, client 800, asked for
// 600, gives a frame of 616.
void TCustomForm::SetClientSize(int width, int height) {
  SetBounds(Left(), Top(), width + Width() - ClientWidth(), height + Height() - ClientHeight());
}

void TCustomForm::SetConstraints(int maxWidth, int maxHeight, int minWidth, int minHeight) {
  // Zero or negative values mean no limit; OnMinMaxInfo skips zeros.
  max_w_ = maxWidth > 0 ? maxWidth : 0;
  max_h_ = maxHeight > 0 ? maxHeight : 0;
  min_w_ = minWidth > 0 ? minWidth : 0;
  min_h_ = minHeight > 0 ? minHeight : 0;
  ApplyConstraints();
}

// The window takes the limits when it is next sized (WM_GETMINMAXINFO); it is sized again
// now so that its size keeps within them.
void TCustomForm::ApplyConstraints() {
  HWND window = H(window_);
  // A minimized or maximized window is not resized.
  if (::IsIconic(window) || ::IsZoomed(window)) return;
  RECT rect;
  ::GetWindowRect(window, &rect);
  ::SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TCustomForm::SetPosition(TPosition position) {
  position_ = position;
}

void TCustomForm::ApplyPlacement() {
  HWND window = H(window_);
  RECT around;
  switch (position_) {
    // These positions leave the window where it is.
    case TPosition::poDesigned:
    case TPosition::poDefaultPosOnly:
      return;
    case TPosition::poDesktopCenter:
      around = PrimaryWorkArea();
      break;
    case TPosition::poMainFormCenter: {
      TCustomForm* main = Application.MainForm;
      // Centring on a visible main form also makes it the owner, so the form stays above it.
      if (main && main != this && main->Visible()) {
        ::SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(H(main->Handle())));
        ::GetWindowRect(H(main->Handle()), &around);
      } else {
        around = PrimaryWorkArea();
      }
      break;
    }
  }
  RECT rect;
  ::GetWindowRect(window, &rect);
  // Centres the whole window rectangle. Example: work area 0–1920 wide and w 814 give x 553.
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  ::SetWindowPos(window, nullptr, around.left + (around.right - around.left - w) / 2,
                 around.top + (around.bottom - around.top - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  border_style_ = style;
  ApplyBorderStyle();
}

// The frame changes in place; the window keeps its outer rectangle.
void TCustomForm::ApplyBorderStyle() {
  HWND window = H(window_);
  // Only the state bits survive; the rest comes from the new border style.
  const DWORD kept = static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE)) &
                     (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED | WS_CLIPCHILDREN);
  ::SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(StyleOf(border_style_) | kept));
  const DWORD exKept = static_cast<DWORD>(::GetWindowLongW(window, GWL_EXSTYLE)) & WS_EX_TOPMOST;
  ::SetWindowLongW(window, GWL_EXSTYLE, static_cast<LONG>(ExStyleOf(border_style_) | exKept));
  ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  PrepareWindowForStyle(window_);
}

TWindowState TCustomForm::WindowState() const {
  HWND window = H(window_);
  // A hidden window reports the state it will be shown in.
  if (!Visible()) return wanted_state_;
  if (::IsIconic(window)) return TWindowState::wsMinimized;
  if (::IsZoomed(window)) return TWindowState::wsMaximized;
  return TWindowState::wsNormal;
}

void TCustomForm::SetWindowState(TWindowState state) {
  wanted_state_ = state;
  if (!Visible()) return;
  HWND window = H(window_);
  switch (state) {
    case TWindowState::wsNormal:
      if (::IsIconic(window) || ::IsZoomed(window)) ::ShowWindow(window, SW_RESTORE);
      if (::IsZoomed(window)) ::ShowWindow(window, SW_RESTORE);  // minimized from maximized
      break;
    case TWindowState::wsMaximized:
      ::ShowWindow(window, SW_MAXIMIZE);
      break;
    case TWindowState::wsMinimized:
      ::ShowWindow(window, SW_MINIMIZE);
      break;
  }
}

// Topmost is set or cleared at once, without moving, sizing or activating.
void TCustomForm::SetFormStyle(TFormStyle style) {
  form_style_ = style;
  ::SetWindowPos(H(window_), style == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0,
                 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetColor(int bgr) {
  TFormState& state = StateOf(css_);
  HBRUSH old = state.Background;
  // A negative colour means the default; the new brush is installed before the old one is deleted,
  // so the form never holds a deleted brush.
  state.Background = bgr >= 0 ? ::CreateSolidBrush(static_cast<COLORREF>(bgr)) : nullptr;
  SetFormBackground(H(window_), state.Background);
  if (old) ::DeleteObject(old);
}

bool TCustomForm::Visible() const {
  return ::IsWindowVisible(H(window_)) != FALSE;
}

void TCustomForm::Show() {
  HWND window = H(window_);
  // A visible form is only brought to the front.
  if (Visible()) {
    BringToFront();
    return;
  }
  // CreateWnd and the placement run only on the first showing.
  if (!shown_once_) {
    shown_once_ = true;
    ApplyBorderStyle();
    CreateWnd();
    ApplyPlacement();
  }
  int command = SW_SHOW;
  switch (wanted_state_) {
    case TWindowState::wsNormal:
      // A window left minimized or maximized from earlier is restored for wsNormal.
      if (::IsIconic(window) || ::IsZoomed(window)) command = SW_SHOWNORMAL;
      break;
    case TWindowState::wsMaximized:
      command = SW_SHOWMAXIMIZED;
      break;
    case TWindowState::wsMinimized:
      command = SW_SHOWMINIMIZED;
      break;
  }
  ::ShowWindow(window, command);
  TFormState& state = StateOf(css_);
  // Only a plain show is measured, since MeasureFrame skips minimized windows.
  if (state.BoundsBeforeShown && command == SW_SHOW) {
    // Now that DWM tells the invisible borders, the bounds given are those of the frame.
    state.BoundsBeforeShown = false;
    const RECT before = state.Margins;
    MeasureFrame();
    if (!::EqualRect(&before, &state.Margins)) {
      // poDesigned keeps the stored position; other positions keep the current one, apply the
      // size, then centre again.
      if (position_ == TPosition::poDesigned) {
        SetBounds(left_, top_, width_, height_);
      } else {
        SetBounds(Left(), Top(), width_, height_);
        ApplyPlacement();
      }
    }
  }
  ::UpdateWindow(window);
}

void TCustomForm::Hide() {
  ::ShowWindow(H(window_), SW_HIDE);
}

void TCustomForm::BringToFront() {
  HWND window = H(window_);
  if (!Visible()) ::ShowWindow(window, SW_SHOW);
  if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
  ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetForegroundWindow(window);
}

void TCustomForm::Close() {
  // When IsModal holds, closing only sets mrCancel if no result is set and wakes the wait in
  // RunMainLoopOnce; ShowModal's loop then runs CloseQueryPasses and the close.
  if (IsModal()) {
    if (modal_result_ == mrNone) modal_result_ = mrCancel;
    RunOnMainLoop([] {});
    return;
  }
  // A rejected close leaves the form shown; a passed one hides it and keeps the window.
  if (!CloseQueryPasses()) return;
  DoClose();
  Hide();
  if (Application.MainForm == this) Application.Terminate();
}

void TCustomForm::SetModalResult(int result) {
  modal_result_ = result;
  // Wakes the modal loop so it sees the new result.
  if (IsModal()) RunOnMainLoop([] {});
}

int TCustomForm::ShowModal() {
  HWND window = H(window_);
  modal_result_ = mrNone;
  modal_ = true;
  // The other windows of the thread take no input meanwhile, and the active one owns the
  // form, so that it stays above it.
  HWND owner = ::GetActiveWindow();
  // The form itself, or a hidden active window, is no owner.
  if (owner == window || (owner && !::IsWindowVisible(owner))) owner = nullptr;
  const auto oldOwner = ::GetWindowLongPtrW(window, GWLP_HWNDPARENT);
  // An existing owner is kept; the one set here is removed at the end.
  if (owner && oldOwner == 0)
    ::SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  struct TDisabled {
    HWND Self;
    std::vector<HWND> Windows;
  } disabled{window, {}};
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND other, LPARAM data) -> BOOL {
        auto* d = reinterpret_cast<TDisabled*>(data);
        // Only windows visible and enabled now are disabled and listed, so only they are enabled
        // again.
        if (other != d->Self && ::IsWindowVisible(other) && ::IsWindowEnabled(other)) {
          ::EnableWindow(other, FALSE);
          d->Windows.push_back(other);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&disabled));
  Show();
  BringToFront();
  // The loop ends when a result is set and CloseQueryPasses allows it, or when the application
  // terminates.
  while (!Application.Terminated()) {
    if (modal_result_ != mrNone) {
      if (CloseQueryPasses()) break;
      // A rejected close keeps the form open and waits for another result.
      modal_result_ = mrNone;
    }
    RunMainLoopOnce();
  }
  // Termination without a result counts as a cancel.
  if (modal_result_ == mrNone) modal_result_ = mrCancel;
  DoClose();
  modal_ = false;
  // Enabled before the form goes, so that the activation returns to its owner.
  for (HWND other : disabled.Windows)
    if (::IsWindow(other)) ::EnableWindow(other, TRUE);
  Hide();
  if (owner && oldOwner == 0) ::SetWindowLongPtrW(window, GWLP_HWNDPARENT, 0);
  return modal_result_;
}

}  // namespace kru
