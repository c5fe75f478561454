// TActivityIndicator on Win32: a child window drawn with GDI, its frame following the clock
// (a timer only asks for the next one). Fainter parts are the colour mixed into the form's
// background, since GDI does not blend.
#include "platform/ui/activity_indicator.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/win32/ui/box_layout.h"
#include "platform/win32/ui/win32_handles.h"

namespace kru {

namespace {

constexpr wchar_t kIndicatorClass[] = L"KestruneActivityIndicator";
constexpr double kTwoPi = 2 * std::numbers::pi;
// About 33 frames a second.
constexpr UINT kFrameMs = 30;
// The window's only timer: the constructor sets it and the destructor kills it by this id.
constexpr UINT_PTR kFrameTimer = 1;

struct TPainter {
  HDC Dc;
  COLORREF Background;
  COLORREF Foreground;

  // Each byte of the COLORREF is blended on its own. With background 240 and foreground 0, alpha
  // 0.2 gives 240 − 240 × 0.2 = 192, and alpha 0 gives the background itself.
  COLORREF Mix(double alpha) const {
    const auto channel = [&](int shift) {
      const double f = (Foreground >> shift) & 0xFF, b = (Background >> shift) & 0xFF;
      return static_cast<COLORREF>(std::lround(b + (f - b) * alpha)) << shift;
    };
    return channel(0) | channel(8) | channel(16);
  }
  // Ellipse stops short of its right and bottom coordinates, hence the +1 on both.
  void Disc(double x, double y, double r, double alpha) const {
    HBRUSH brush = ::CreateSolidBrush(Mix(alpha));
    HGDIOBJ oldBrush = ::SelectObject(Dc, brush);
    HGDIOBJ oldPen = ::SelectObject(Dc, ::GetStockObject(NULL_PEN));
    ::Ellipse(Dc, static_cast<int>(std::lround(x - r)), static_cast<int>(std::lround(y - r)),
              static_cast<int>(std::lround(x + r)) + 1, static_cast<int>(std::lround(y + r)) + 1);
    ::SelectObject(Dc, oldPen);
    ::SelectObject(Dc, oldBrush);
    ::DeleteObject(brush);
  }
  // A sector from `start` through `sweep` (radians, clockwise on screen).
  void Sector(double c, double r, double start, double sweep, double alpha) const {
    HBRUSH brush = ::CreateSolidBrush(Mix(alpha));
    HGDIOBJ oldBrush = ::SelectObject(Dc, brush);
    // With no pen the filled path has no outline. The path runs from the centre along the arc and
    // closes back at the centre, and the arc's end points are cut to whole pixels.
    HGDIOBJ oldPen = ::SelectObject(Dc, ::GetStockObject(NULL_PEN));
    ::BeginPath(Dc);
    ::MoveToEx(Dc, static_cast<int>(c), static_cast<int>(c), nullptr);
    ::SetArcDirection(Dc, AD_CLOCKWISE);
    ::ArcTo(Dc, static_cast<int>(c - r), static_cast<int>(c - r), static_cast<int>(c + r),
            static_cast<int>(c + r), static_cast<int>(c + r * std::cos(start)),
            static_cast<int>(c + r * std::sin(start)),
            static_cast<int>(c + r * std::cos(start + sweep)),
            static_cast<int>(c + r * std::sin(start + sweep)));
    ::CloseFigure(Dc);
    ::EndPath(Dc);
    ::FillPath(Dc);
    ::SelectObject(Dc, oldPen);
    ::SelectObject(Dc, oldBrush);
    ::DeleteObject(brush);
  }
};

// For size 32, dot is 2.08 and radius is 16 − 2.08 − 1 = 12.92. Dot i = 0 leads and is drawn last,
// so it lies on top at full size and colour; i = 5 has fade 1/6, radius 0.67 × dot and alpha about
// 0.29.
void PaintMomentumDots(const TPainter& p, double size, double t) {
  constexpr int kDots = 6;
  constexpr double kPeriod = 1.6;  // seconds per turn
  constexpr double kLag = 0.085;   // of a turn, between two dots
  const double dot = size * 0.065;
  const double radius = size / 2 - dot - 1;
  for (int i = kDots - 1; i >= 0; --i) {
    const double u = t / kPeriod - i * kLag;
    // The sine term makes the speed swing between about 0.37 and 1.63 times the mean, and it never
    // reverses, because the term's slope of at most 0.2π stays below 1.
    const double turn = u - 0.1 * std::sin(kTwoPi * u);
    // Subtracting a quarter turn starts the dots at the top, since y grows downwards.
    const double angle = kTwoPi * turn - std::numbers::pi / 2;
    const double fade = 1.0 - static_cast<double>(i) / kDots;
    p.Disc(size / 2 + radius * std::cos(angle), size / 2 + radius * std::sin(angle),
           dot * (0.6 + 0.4 * fade), 0.15 + 0.85 * fade);
  }
}

void PaintRotatingSector(const TPainter& p, double size, double t) {
  const double c = size / 2, radius = size / 2 - 2;
  p.Disc(c, c, radius, 0.2);
  const double start = kTwoPi * std::fmod(t, 1.0) - std::numbers::pi / 2;
  p.Sector(c, radius, start, kTwoPi / 4, 1.0);
}

void PaintSectorRing(const TPainter& p, double size, double t) {
  const double c = size / 2, width = size * 0.14, radius = size / 2 - 1;
  const double start = kTwoPi * std::fmod(t, 1.0) - std::numbers::pi / 2;
  p.Disc(c, c, radius, 0.2);
  p.Sector(c, radius, start, kTwoPi * 100 / 360, 1.0);
  // A disc of alpha 0 is the background colour. It cuts out the centre and leaves a ring size ×
  // 0.14 wide, with a 100° arc in full colour.
  p.Disc(c, c, radius - width, 0.0);
}

// The window's extra bytes: the indicator, and the tick count its animation started at.
constexpr int kIndicatorSlot = 0;
constexpr int kStartSlot = sizeof(LONG_PTR);

void PaintFrame(HWND window, HDC dc) {
  RECT area;
  ::GetClientRect(window, &area);
  // Drawn off screen, so that a frame never flickers.
  HDC memory = ::CreateCompatibleDC(dc);
  // The bitmap is compatible with the window's DC rather than the memory DC, which would give a
  // one-bit bitmap.
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, area.right, area.bottom);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  HBRUSH background = BackgroundBrushOf(window);
  ::FillRect(memory, &area, background);
  LOGBRUSH brush{};
  ::GetObjectW(background, sizeof(brush), &brush);
  const auto* indicator =
      reinterpret_cast<const TActivityIndicator*>(::GetWindowLongPtrW(window, kIndicatorSlot));
  if (indicator) {
    const bool white = indicator->Color() == TActivityIndicatorColor::aicWhite;
    const TPainter painter{memory, brush.lbColor, white ? RGB(255, 255, 255) : RGB(0, 0, 0)};
    // The frame depends only on the time since the start, not on how many timer messages arrived,
    // so a late message just skips frames.
    const auto start = static_cast<ULONGLONG>(::GetWindowLongPtrW(window, kStartSlot));
    const double seconds = static_cast<double>(::GetTickCount64() - start) / 1000.0;
    // The shorter client side is used, so a non-square area is drawn in its top-left square.
    const double size = std::min(area.right, area.bottom);
    switch (indicator->Type()) {
      case TActivityIndicatorType::aitMomentumDots:
        PaintMomentumDots(painter, size, seconds);
        break;
      case TActivityIndicatorType::aitRotatingSector:
        PaintRotatingSector(painter, size, seconds);
        break;
      case TActivityIndicatorType::aitSectorRing:
        PaintSectorRing(painter, size, seconds);
        break;
    }
  }
  ::BitBlt(dc, 0, 0, area.right, area.bottom, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
}

LRESULT CALLBACK IndicatorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      ::InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      // Nonzero tells the system the background is handled; PaintFrame covers the whole area, so
      // an erase first would only flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window, &paint);
      PaintFrame(window, dc);
      ::EndPaint(window, &paint);
      return 0;
    }
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

TActivityIndicator::TActivityIndicator(TNativeWidget clientArea, int left, int top, int size)
    : FArea(nullptr), FSize(size) {
  // The class is registered once per process, in a static initialiser that C++ runs only once even
  // across threads.
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = IndicatorProc;
    windowClass.cbWndExtra = 2 * sizeof(LONG_PTR);
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kIndicatorClass;
    return ::RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
  HWND area =
      ::CreateWindowExW(0, kIndicatorClass, L"", WS_CHILD | WS_VISIBLE, left, top, size, size,
                        HwndOf(clientArea), nullptr, ::GetModuleHandleW(nullptr), nullptr);
  FArea = NativeWidgetOf(area);
  // The window keeps a pointer to this object that PaintFrame reads, so the object must not move
  // and must outlive the window; the destructor destroys the window.
  FStartMicroseconds = static_cast<long long>(::GetTickCount64()) * 1000;
  ::SetWindowLongPtrW(area, kIndicatorSlot, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(area, kStartSlot, static_cast<LONG_PTR>(::GetTickCount64()));
  FTimer = static_cast<unsigned>(::SetTimer(area, kFrameTimer, kFrameMs, nullptr));
}

TActivityIndicator::~TActivityIndicator() {
  HWND area = HwndOf(FArea);
  // The window may already be gone, for instance destroyed with its parent, and then there is
  // nothing to stop.
  if (!::IsWindow(area)) return;
  ::KillTimer(area, kFrameTimer);
  ::DestroyWindow(area);
}

void TActivityIndicator::SetType(TActivityIndicatorType type) {
  FType = type;
  // Painting reads Type() and Color() when it runs, so invalidating the window is enough to show
  // the change.
  Redraw();
}

void TActivityIndicator::SetColor(TActivityIndicatorColor color) {
  FColor = color;
  Redraw();
}

void TActivityIndicator::Redraw() {
  ::InvalidateRect(HwndOf(FArea), nullptr, FALSE);
}

}  // namespace kru
