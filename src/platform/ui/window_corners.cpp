/*
 * Publishes a window's corner preference as an X property and, for frameless windows, cuts the
 * window's shape into rounded rows. ApplyWindowCorners writes the property and then calls
 * ShapeWindowCorners. The shape is computed from the window's current size and state, so
 * OnWindowShapeChange lets a caller run the shaping again after each configure or state event.
 * Until the window is realized, both shaping functions return without doing anything.
 */
#include "platform/ui/window_corners.h"

#include <cmath>
#include <memory>

#include "platform/ui/gtk_handles.h"

namespace kru {

void ApplyWindowCorners(TNativeWindow window, int preference) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GtkWidgetOf(window));
  if (!gdkWindow) return;
  // With format 32, GDK reads the data as an array of long, so the int is widened to a long before
  // its address is passed.
  const long value = preference;
  gdk_property_change(gdkWindow, gdk_atom_intern_static_string("_KRU_WINDOW_CORNER_PREFERENCE"),
                      gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                      reinterpret_cast<const guchar*>(&value), 1);
  ShapeWindowCorners(window, preference);
}

void ShapeWindowCorners(TNativeWindow window, int preference) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GtkWidgetOf(window));
  if (!gdkWindow) return;
  // Only preferences 2 and 3 round the window. Every other case, including any decorated,
  // maximized or full-screen window, clears the shape by passing a null region.
  const bool round = (preference == 2 || preference == 3) &&
                     !gtk_window_get_decorated(GtkWindowOf(window)) &&
                     !(gdk_window_get_state(gdkWindow) &
                       (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN));
  if (!round) {
    gdk_window_shape_combine_region(gdkWindow, nullptr, 0, 0);
    return;
  }
  const int w = gdk_window_get_width(gdkWindow), h = gdk_window_get_height(gdkWindow);
  // Preference 3 gives radius 4 and preference 2 gives radius 8.
  const int r = preference == 3 ? 4 : 8;
  cairo_region_t* region = cairo_region_create();
  for (int y = 0; y < h; ++y) {
    // Inset of this row inside a corner of radius r.
    int inset = 0;
    // dy is how deep the row lies in the top or bottom corner band. With r = 8 and h = 100, row 0
    // gives 8, row 7 gives 1, row 92 gives 1, row 99 gives 8, and middle rows give 0.
    const int dy = y < r ? r - y : (y >= h - r ? y - (h - r) + 1 : 0);
    // The circle is measured at the row's half-pixel centre. With r = 8: dy 8 gives sqrt(7.75),
    // which truncates to 2, so the inset is 6; dy 1 gives sqrt(63.75), which truncates to 7, so
    // the inset is 1.
    if (dy > 0) inset = r - static_cast<int>(std::sqrt(double(r * r - (dy - 0.5) * (dy - 0.5))));
    const cairo_rectangle_int_t row{inset, y, w - 2 * inset, 1};
    // In a window narrower than twice the inset, the row is left out.
    if (row.width > 0) cairo_region_union_rectangle(region, &row);
  }
  gdk_window_shape_combine_region(gdkWindow, region, 0, 0);
  cairo_region_destroy(region);
}

void OnWindowShapeChange(TNativeWindow window, std::function<void()> changed) {
  // The function is copied to the heap because the signal handlers call it long after this
  // function returns.
  auto* call = new std::function<void()>(std::move(changed));
  // The unary plus turns the captureless lambda into a plain function pointer that G_CALLBACK can
  // cast. Both signals pass (widget, event, data), so one handler serves both.
  const auto handler = +[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
    (*static_cast<std::function<void()>*>(data))();
    // Returning FALSE lets the event go on to the window's other handlers.
    return FALSE;
  };
  g_signal_connect(GtkWidgetOf(window), "configure-event", G_CALLBACK(handler), call);
  g_signal_connect(GtkWidgetOf(window), "window-state-event", G_CALLBACK(handler), call);
  // Dropped with the window.
  g_object_set_data_full(G_OBJECT(GtkWidgetOf(window)), "kru-shape-change", call,
                         [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace kru
