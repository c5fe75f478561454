#include "platform/ui/activity_indicator.h"

#include <cmath>
#include <numbers>

#include "platform/ui/gtk_handles.h"

namespace kru {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// About 33 frames a second.
constexpr guint kFrameMs = 30;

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

// Draws one frame into a size x size square at the origin. `seconds` is the time since the
// animation started; the drawing is a pure function of it.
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

}  // namespace

TActivityIndicator::TActivityIndicator(TNativeWidget clientArea, int left, int top, int size)
    : FArea(NativeWidgetOf(gtk_drawing_area_new())), FSize(size) {
  GtkWidget* fixed = gtk_fixed_new();
  gtk_box_pack_start(GTK_BOX(GtkWidgetOf(clientArea)), fixed, TRUE, TRUE, 0);
  gtk_widget_set_size_request(GtkWidgetOf(FArea), size, size);
  gtk_fixed_put(GTK_FIXED(fixed), GtkWidgetOf(FArea), left, top);
  g_object_ref(GtkWidgetOf(FArea));
  g_signal_connect(
      GtkWidgetOf(FArea), "draw",
      G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer self) -> gboolean {
        auto* indicator = static_cast<TActivityIndicator*>(self);
        const double seconds = (g_get_monotonic_time() - indicator->FStartMicroseconds) / 1e6;
        PaintActivityIndicator(cr, indicator->FSize, indicator->FType, indicator->FColor, seconds);
        return TRUE;
      }),
      this);
  gtk_widget_show_all(fixed);

  // The timer only asks for a new frame; where the animation stands follows from the
  // clock, so a late frame never slows it down.
  FStartMicroseconds = g_get_monotonic_time();
  FTimer = g_timeout_add(
      kFrameMs,
      [](gpointer self) -> gboolean {
        auto* indicator = static_cast<TActivityIndicator*>(self);
        if (gtk_widget_get_mapped(GtkWidgetOf(indicator->FArea))) indicator->Redraw();
        return G_SOURCE_CONTINUE;
      },
      this);
}

TActivityIndicator::~TActivityIndicator() {
  g_source_remove(FTimer);
  g_signal_handlers_disconnect_by_data(GtkWidgetOf(FArea), this);
  g_object_unref(GtkWidgetOf(FArea));
}

void TActivityIndicator::SetType(TActivityIndicatorType type) {
  FType = type;
  Redraw();
}

void TActivityIndicator::SetColor(TActivityIndicatorColor color) {
  FColor = color;
  Redraw();
}

void TActivityIndicator::Redraw() {
  gtk_widget_queue_draw(GtkWidgetOf(FArea));
}

}  // namespace kru
