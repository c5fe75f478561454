// TBrowserArea on Win32: a child window of the class KestruneBrowserArea, filling the box it
// is placed in; until then it waits hidden under the parking window.
#include "platform/ui/browser_area.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "platform/win32/ui/box_layout.h"
#include "platform/win32/ui/parking_window.h"
#include "platform/win32/ui/win32_handles.h"
#include "platform/win32/ui/window_shortcuts.h"

namespace kru {

namespace {

constexpr wchar_t kAreaClass[] = L"KestruneBrowserArea";

}  // namespace

// Window procedure of the area class, which finds its TBrowserArea through GWLP_USERDATA and turns
// messages into the object's events.
struct TBrowserAreaSignals {
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message that carries the create parameters, so the `this` passed to
    // CreateWindowExW is stored here for every later message.
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      ::SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* area = reinterpret_cast<TBrowserArea*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages before that pointer is stored, or after the destructor or WM_NCDESTROY clears it,
    // get only default handling.
    if (area == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
      case WM_SIZE:
        if (area->events_.Resized) area->events_.Resized();
        return 0;
      case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        // Default handling runs first, so the WM_SIZE and WM_MOVE it sends are delivered before
        // VisibilityChanged is raised.
        const LRESULT result = ::DefWindowProcW(window, message, wParam, lParam);
        // Only a show or hide reports visibility; plain moves and resizes do not.
        if ((pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) && area->events_.VisibilityChanged)
          area->events_.VisibilityChanged((pos->flags & SWP_SHOWWINDOW) != 0);
        return result;
      }
      // The form sends this to all its descendants when it becomes minimized or leaves that state.
      case kFormMinimizedMessage:
        if (area->events_.MinimizedChanged) area->events_.MinimizedChanged(wParam != FALSE);
        return 0;
      case WM_ERASEBKGND:
        return 1;  // the engine's view covers it
      case WM_NCDESTROY:
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
      default:
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
};

TBrowserArea::TBrowserArea(TEvents events) : events_(std::move(events)) {
  // The class is registered once, on the first construction.
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = TBrowserAreaSignals::Proc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kAreaClass;
    return ::RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
  // Created without WS_VISIBLE at 1×1 under the parking window, with `this` as the create
  // parameter that the window procedure picks up.
  HWND area = ::CreateWindowExW(0, kAreaClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP, 0, 0,
                                1, 1, ParkingWindow(), nullptr, ::GetModuleHandleW(nullptr), this);
  // Marked filling so whichever box it is later placed in stretches it over its area.
  MarkFilling(area);
  widget_ = NativeWidgetOf(area);
}

TBrowserArea::~TBrowserArea() {
  HWND area = HwndOf(widget_);
  // The pointer is cleared first so messages sent while the window is destroyed do not reach the
  // object being destroyed.
  if (!::IsWindow(area)) return;
  ::SetWindowLongPtrW(area, GWLP_USERDATA, 0);
  ::DestroyWindow(area);
}

// Returns true only when the area moved into a new container; the same container is a no-op, and a
// null container hides it and parks it again.
bool TBrowserArea::PlaceIn(TNativeWidget container) {
  HWND area = HwndOf(widget_);
  HWND current = ::GetParent(area);
  if (container && current == HwndOf(container)) return false;
  if (!container) {
    if (current != ParkingWindow()) {
      ::ShowWindow(area, SW_HIDE);
      ::SetParent(area, ParkingWindow());
    }
    return false;
  }
  ::SetParent(area, HwndOf(container));
  // The box lays out only on WM_SIZE, so it is laid out here for the new child; SW_SHOWNA then
  // shows it without activating it.
  LayOutBox(HwndOf(container));
  ::ShowWindow(area, SW_SHOWNA);
  return true;
}

void TBrowserArea::GrabFocus() {
  ::SetFocus(HwndOf(widget_));
}

int TBrowserArea::Width() const {
  RECT area;
  ::GetClientRect(HwndOf(widget_), &area);
  return area.right;
}

int TBrowserArea::Height() const {
  RECT area;
  ::GetClientRect(HwndOf(widget_), &area);
  return area.bottom;
}

// The window's accelerator table is looked up by hand: TranslateAccelerator would read the
// modifiers from the keyboard's state, not the ones the view reports.
bool TBrowserArea::ActivateWindowShortcut(std::uint32_t virtualKey, bool shift, bool control,
                                          bool alt) {
  HWND toplevel = ::GetAncestor(HwndOf(widget_), GA_ROOT);
  // A parked area has the parking window as its root, which has no shortcuts to run.
  if (!toplevel || toplevel == ParkingWindow()) return false;
  auto* table = static_cast<HACCEL>(::GetPropW(toplevel, win32::kWindowShortcutsProperty));
  if (!table) return false;
  // The first call, with no buffer, returns the number of entries.
  const int count = ::CopyAcceleratorTableW(table, nullptr, 0);
  if (count <= 0) return false;
  std::vector<ACCEL> entries(static_cast<std::size_t>(count));
  ::CopyAcceleratorTableW(table, entries.data(), count);
  const BYTE modifiers =
      static_cast<BYTE>((shift ? FSHIFT : 0) | (control ? FCONTROL : 0) | (alt ? FALT : 0));
  for (const ACCEL& entry : entries) {
    // Only virtual-key entries take part, and modifiers must match exactly: a Ctrl+S entry does
    // not answer Ctrl+Shift+S.
    if (!(entry.fVirt & FVIRTKEY) || entry.key != virtualKey) continue;
    if ((entry.fVirt & (FSHIFT | FCONTROL | FALT)) != modifiers) continue;
    // A disabled top-level window, such as one behind a modal form, takes no command; the search
    // stops at the first match either way. The WM_COMMAND sent has 1 in the high word, the value
    // accelerators use.
    if (!::IsWindowEnabled(toplevel)) return false;
    ::SendMessageW(toplevel, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
    return true;
  }
  return false;
}

}  // namespace kru
