#include "runtime/edge_installer_form.h"

#include <cmath>
#include <numbers>

namespace kru {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// About 33 frames a second.
constexpr guint kFrameMs = 30;

// The usual values of the system colours, as 0x00BBGGRR, by system colour index.
constexpr int kSystemColors[] = {
    0xC8C8C8,  //  0 scroll bar
    0x000000,  //  1 desktop
    0xD1B499,  //  2 active caption
    0xDBCDBF,  //  3 inactive caption
    0xF0F0F0,  //  4 menu
    0xFFFFFF,  //  5 window
    0x646464,  //  6 window frame
    0x000000,  //  7 menu text
    0x000000,  //  8 window text
    0x000000,  //  9 caption text
    0xB4B4B4,  // 10 active border
    0xFCF7F4,  // 11 inactive border
    0xABABAB,  // 12 application workspace
    0xD77800,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xF0F0F0,  // 15 button face
    0xA0A0A0,  // 16 button shadow
    0x6D6D6D,  // 17 grey text
    0x000000,  // 18 button text
    0x000000,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x696969,  // 21 3-D dark shadow
    0xE3E3E3,  // 22 3-D light
    0x000000,  // 23 tooltip text
    0xE1FFFF,  // 24 tooltip background
    0x000000,  // 25 (unused)
    0xCC6600,  // 26 hot light
    0xEAD1B9,  // 27 gradient of the active caption
    0xF2E4D7,  // 28 gradient of the inactive caption
    0xD77800,  // 29 menu highlight
    0xF0F0F0,  // 30 menu bar
};
constexpr int kHotLight = 26;

void SetSource(cairo_t* cr, TActivityIndicatorColor color, double alpha) {
  const double v = color == TActivityIndicatorColor::aicBlack ? 0.0 : 1.0;
  cairo_set_source_rgba(cr, v, v, v, alpha);
}

// Dots chasing each other around a circle: the lead dot speeds up and slows down once per
// turn, the others follow it a little later each, smaller and fainter.
void PaintMomentumDots(cairo_t* cr, double size, TActivityIndicatorColor color, double t) {
  constexpr int kDots = 6;
  constexpr double kPeriod = 1.6;  // seconds per turn
  constexpr double kLag = 0.085;   // of a turn, between two dots
  const double dot = size * 0.065;
  const double radius = size / 2 - dot - 1;
  for (int i = kDots - 1; i >= 0; --i) {
    const double u = t / kPeriod - i * kLag;
    // Monotonic easing: the angular speed swings between 0.37 and 1.63 times the mean.
    const double turn = u - 0.1 * std::sin(kTwoPi * u);
    const double angle = kTwoPi * turn - std::numbers::pi / 2;
    const double fade = 1.0 - static_cast<double>(i) / kDots;
    SetSource(cr, color, 0.15 + 0.85 * fade);
    cairo_new_sub_path(cr);
    cairo_arc(cr, size / 2 + radius * std::cos(angle), size / 2 + radius * std::sin(angle),
              dot * (0.6 + 0.4 * fade), 0, kTwoPi);
    cairo_fill(cr);
  }
}

// A filled quarter of a disc turning over a faint full disc.
void PaintRotatingSector(cairo_t* cr, double size, TActivityIndicatorColor color, double t) {
  constexpr double kPeriod = 1.0;
  const double c = size / 2, radius = size / 2 - 2;
  SetSource(cr, color, 0.2);
  cairo_arc(cr, c, c, radius, 0, kTwoPi);
  cairo_fill(cr);
  const double start = kTwoPi * std::fmod(t / kPeriod, 1.0) - std::numbers::pi / 2;
  SetSource(cr, color, 1.0);
  cairo_move_to(cr, c, c);
  cairo_arc(cr, c, c, radius, start, start + kTwoPi / 4);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// A segment of a ring turning over the faint full ring.
void PaintSectorRing(cairo_t* cr, double size, TActivityIndicatorColor color, double t) {
  constexpr double kPeriod = 1.0;
  const double c = size / 2, width = size * 0.14, radius = size / 2 - width / 2 - 1;
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  SetSource(cr, color, 0.2);
  cairo_arc(cr, c, c, radius, 0, kTwoPi);
  cairo_stroke(cr);
  const double start = kTwoPi * std::fmod(t / kPeriod, 1.0) - std::numbers::pi / 2;
  SetSource(cr, color, 1.0);
  cairo_arc(cr, c, c, radius, start, start + kTwoPi * 100 / 360);
  cairo_stroke(cr);
}

}  // namespace

int ColorToRGB(int color) {
  const auto bits = static_cast<unsigned>(color);
  if ((bits & 0xFF000000u) == 0xFF000000u) {
    const unsigned index = bits & 0xFFu;
    return index < std::size(kSystemColors) ? kSystemColors[index] : kSystemColors[kHotLight];
  }
  return static_cast<int>(bits & 0xFFFFFFu);
}

void PaintActivityIndicator(cairo_t* cr, int size, TActivityIndicatorType type,
                            TActivityIndicatorColor color, double seconds) {
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  switch (type) {
    case TActivityIndicatorType::aitMomentumDots:
      PaintMomentumDots(cr, size, color, seconds);
      break;
    case TActivityIndicatorType::aitRotatingSector:
      PaintRotatingSector(cr, size, color, seconds);
      break;
    case TActivityIndicatorType::aitSectorRing:
      PaintSectorRing(cr, size, color, seconds);
      break;
  }
  cairo_restore(cr);
}

TEdgeInstallerForm::TEdgeInstallerForm() {
  SetCaption("EdgeInstallerForm");
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetPosition(TPosition::poMainFormCenter);
  SetClientSize(80, 80);
  gtk_window_set_resizable(Handle(), FALSE);
  // Until the main window exists the application has no taskbar button, and the popup's
  // caption is never shown anywhere.
  gtk_window_set_skip_taskbar_hint(Handle(), TRUE);
  gtk_window_set_skip_pager_hint(Handle(), TRUE);
  SetColor(ColorToRGB(static_cast<int>(0xFF000000u | kHotLight)));

  GtkWidget* fixed = gtk_fixed_new();
  gtk_box_pack_start(GTK_BOX(ClientArea()), fixed, TRUE, TRUE, 0);
  FActivityIndicator = gtk_drawing_area_new();
  gtk_widget_set_size_request(FActivityIndicator, kIndicatorSize, kIndicatorSize);
  gtk_fixed_put(GTK_FIXED(fixed), FActivityIndicator, kIndicatorLeft, kIndicatorTop);
  g_signal_connect(FActivityIndicator, "draw", G_CALLBACK(ActivityIndicatorDraw), this);
  gtk_widget_show_all(fixed);

  // The timer only asks for a new frame; where the animation stands follows from the
  // clock, so a late frame never slows it down.
  FAnimationStart = g_get_monotonic_time();
  FTimer = g_timeout_add(kFrameMs, AnimationTimer, this);
}

TEdgeInstallerForm::~TEdgeInstallerForm() {
  if (FTimer) g_source_remove(FTimer);
}

void TEdgeInstallerForm::SetIndicatorColor(int color) {
  FIndicatorColor =
      color == 0 ? TActivityIndicatorColor::aicBlack : TActivityIndicatorColor::aicWhite;
  gtk_widget_queue_draw(FActivityIndicator);
}

void TEdgeInstallerForm::SetIndicatorType(int type) {
  FIndicatorType = type == 1   ? TActivityIndicatorType::aitRotatingSector
                   : type == 2 ? TActivityIndicatorType::aitSectorRing
                               : TActivityIndicatorType::aitMomentumDots;
  gtk_widget_queue_draw(FActivityIndicator);
}

gboolean TEdgeInstallerForm::ActivityIndicatorDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  auto* form = static_cast<TEdgeInstallerForm*>(self);
  const double seconds = (g_get_monotonic_time() - form->FAnimationStart) / 1e6;
  PaintActivityIndicator(cr, kIndicatorSize, form->FIndicatorType, form->FIndicatorColor, seconds);
  return TRUE;
}

gboolean TEdgeInstallerForm::AnimationTimer(gpointer self) {
  auto* form = static_cast<TEdgeInstallerForm*>(self);
  if (gtk_widget_get_mapped(form->FActivityIndicator))
    gtk_widget_queue_draw(form->FActivityIndicator);
  return G_SOURCE_CONTINUE;
}

void TEdgeInstallerForm::CreateWnd() {
  TForm::CreateWnd();
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(Handle()));
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(window), "progress");
  gdk_window_set_cursor(window, cursor);
  if (cursor) g_object_unref(cursor);
}

void TEdgeInstallerForm::DoCloseQuery(bool& canClose) {
  canClose = false;
}

}  // namespace kru
