// TBrowserFrame on Win32: a box whose filling children take all of it but the progress bar's
// strip at the bottom; the bar runs a marquee until EndProgress.
#include "platform/ui/browser_frame.h"

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include "platform/win32/ui/box_layout.h"
#include "platform/win32/ui/parking_window.h"
#include "platform/win32/ui/win32_handles.h"

namespace kru {

namespace {

constexpr int kProgressBarHeight = 4;
constexpr UINT kMarqueeMs = 30;

}  // namespace

TBrowserFrame::TBrowserFrame() {
  HWND box = MakeBox(ParkingWindow());
  MarkFilling(box);
  box_ = NativeWidgetOf(box);
  HWND bar =
      ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | PBS_MARQUEE, 0, 0, 0,
                        kProgressBarHeight, box, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  MarkBottomBar(bar, kProgressBarHeight);
  ::SendMessageW(bar, PBM_SETMARQUEE, TRUE, kMarqueeMs);
  progress_bar_ = NativeWidgetOf(bar);
  pulse_source_ = 1;
}

TBrowserFrame::~TBrowserFrame() {
  HWND box = HwndOf(box_);
  if (!::IsWindow(box)) return;
  // What others placed in the frame is theirs to destroy.
  for (HWND child = ::GetWindow(box, GW_CHILD); child;) {
    HWND next = ::GetWindow(child, GW_HWNDNEXT);
    if (child != HwndOf(progress_bar_)) {
      ::ShowWindow(child, SW_HIDE);
      ::SetParent(child, ParkingWindow());
    }
    child = next;
  }
  ::DestroyWindow(box);
}

void TBrowserFrame::MoveToTop(TNativeWidget child) {
  ::SetWindowPos(HwndOf(child), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TBrowserFrame::EndProgress() {
  if (!pulse_source_) return;
  pulse_source_ = 0;
  HWND bar = HwndOf(progress_bar_);
  ::SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
  ::ShowWindow(bar, SW_HIDE);
  LayOutBox(HwndOf(box_));
}

void TBrowserFrame::FocusContainer() {
  if (HWND holder = ::GetParent(HwndOf(box_)); holder && holder != ParkingWindow())
    ::SetFocus(holder);
}

void TBrowserFrame::FocusOuterContainer() {
  HWND parent = ::GetParent(HwndOf(box_));
  if (!parent || parent == ParkingWindow()) return;
  if (HWND grand = ::GetParent(parent)) ::SetFocus(grand);
}

void PlaceFilling(TNativeWidget container, TNativeWidget child) {
  HWND holder = HwndOf(container);
  ::SetParent(HwndOf(child), holder);
  MarkFilling(HwndOf(child));
  LayOutBox(holder);
}

}  // namespace kru
