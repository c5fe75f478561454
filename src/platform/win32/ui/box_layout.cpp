/*
 * Registers the box window class and arranges a box's children from window properties set on them:
 * a visible child carrying a positive bottom-bar height is moved to the bottom edge, and every
 * child flagged as filling is stretched over the rest of the client area. Layout runs on each
 * WM_SIZE of a box, and callers run LayOutBox themselves after reparenting or hiding a child. The
 * background brush and the remembered focus are properties of the root ancestor, so every box in a
 * form paints with the same brush.
 */
#include "platform/win32/ui/box_layout.h"

namespace kru {

namespace {

constexpr wchar_t kBoxClass[] = L"KestruneBox";
// Each property keeps its value in the HANDLE slot itself: the filling flag as 1, the bar height
// as an integer, the background as an HBRUSH and the focus as an HWND.
constexpr wchar_t kFillingProperty[] = L"KestruneFilling";
constexpr wchar_t kBottomBarProperty[] = L"KestruneBottomBar";
constexpr wchar_t kBackgroundProperty[] = L"KestruneBackground";
constexpr wchar_t kFocusProperty[] = L"KestruneFocus";

LRESULT CALLBACK BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      LayOutBox(window);
      return 0;
    // Returning 1 tells the system the background is erased, so default erasing does not paint
    // over the form's brush.
    case WM_ERASEBKGND: {
      RECT area;
      ::GetClientRect(window, &area);
      ::FillRect(reinterpret_cast<HDC>(wParam), &area, BackgroundBrushOf(window));
      return 1;
    }
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

void RegisterBoxClass() {
  // The static initializer registers the class once per process; a failed registration is not
  // retried, and CreateWindowExW for the class then fails.
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = BoxProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kBoxClass;
    return ::RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

}  // namespace

HWND MakeBox(HWND parent) {
  RegisterBoxClass();
  // WS_EX_CONTROLPARENT lets dialog-style Tab navigation reach the box's children; the box starts
  // at zero size until a layout or WM_SIZE places it.
  return ::CreateWindowExW(WS_EX_CONTROLPARENT, kBoxClass, L"",
                           WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                           parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

void MarkFilling(HWND child) {
  ::SetPropW(child, kFillingProperty, reinterpret_cast<HANDLE>(1));
}

void MarkBottomBar(HWND child, int height) {
  ::SetPropW(child, kBottomBarProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(height)));
}

void LayOutBox(HWND container) {
  RECT area;
  if (!::GetClientRect(container, &area)) return;
  // Bars are placed in a first pass so fillers know the height left over. Example: client 400
  // tall, bar 4, so the bar goes to y 396 and fillers get 396. With no visible bar, fillers take
  // all 400; with several, the last one's height is used.
  int bar = 0;
  for (HWND child = ::GetWindow(container, GW_CHILD); child;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    const auto height = reinterpret_cast<INT_PTR>(::GetPropW(child, kBottomBarProperty));
    // Only the child's own WS_VISIBLE bit is read, so a bar inside a hidden parent is still
    // placed.
    if (height <= 0 || !(::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)) continue;
    bar = static_cast<int>(height);
    ::MoveWindow(child, 0, area.bottom - bar, area.right, bar, TRUE);
  }
  for (HWND child = ::GetWindow(container, GW_CHILD); child;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::GetPropW(child, kFillingProperty) != nullptr)
      ::MoveWindow(child, 0, 0, area.right, area.bottom - bar, TRUE);
  }
}

HBRUSH BackgroundBrushOf(HWND window) {
  // For a box still under the parking window, the root is the parking window, so it gets the
  // default brush unless that window has the property.
  HWND form = ::GetAncestor(window, GA_ROOT);
  if (auto* brush = static_cast<HBRUSH>(::GetPropW(form, kBackgroundProperty))) return brush;
  return ::GetSysColorBrush(COLOR_BTNFACE);
}

void SetFormBackground(HWND form, HBRUSH brush) {
  if (brush) {
    ::SetPropW(form, kBackgroundProperty, brush);
  } else {
    ::RemovePropW(form, kBackgroundProperty);
  }
  ::RedrawWindow(form, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void RememberFocus(HWND child) {
  ::SetPropW(::GetAncestor(child, GA_ROOT), kFocusProperty, child);
}

HWND RememberedFocus(HWND form) {
  // The remembered child may have been destroyed or moved to another form since then, so only a
  // live descendant of `form` is returned.
  auto* child = static_cast<HWND>(::GetPropW(form, kFocusProperty));
  return child && ::IsWindow(child) && ::IsChild(form, child) ? child : nullptr;
}

}  // namespace kru
