#include "forms/win11_forms.h"

#include <cmath>

namespace kru {

TRoundedCornerType DefaultRoundedCorners = TRoundedCornerType::rcOn;

int CornerPreferenceValue(TRoundedCornerType type) {
  switch (type) {
    case TRoundedCornerType::rcOff:
      return 1;
    case TRoundedCornerType::rcOn:
      return 2;
    case TRoundedCornerType::rcSmall:
      return 3;
    case TRoundedCornerType::rcDefault:
      break;
  }
  return DefaultRoundedCorners == TRoundedCornerType::rcDefault
             ? 0
             : CornerPreferenceValue(DefaultRoundedCorners);
}

void TForm::SetRoundedCorners(TRoundedCornerType value) {
  FRoundedCorners = value;
  ApplyRoundedCorners();
}

void TForm::CreateWnd() {
  TCustomForm::CreateWnd();
  if (!FConfigureHooked) {
    g_signal_connect(Handle(), "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect(Handle(), "window-state-event", G_CALLBACK(OnConfigure), this);
    FConfigureHooked = true;
  }
  ApplyRoundedCorners();
}

gboolean TForm::OnConfigure(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<TForm*>(self)->ApplyRoundShape();
  return FALSE;
}

void TForm::ApplyRoundedCorners() {
  if (!HandleAllocated()) return;
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(Handle()));
  const long value = CornerPreferenceValue(FRoundedCorners);
  gdk_property_change(window, gdk_atom_intern_static_string("_KRU_WINDOW_CORNER_PREFERENCE"),
                      gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                      reinterpret_cast<const guchar*>(&value), 1);
  ApplyRoundShape();
}

// Without a frame of the window manager there is nobody else to round the corners.
void TForm::ApplyRoundShape() {
  if (!HandleAllocated()) return;
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(Handle()));
  const int value = CornerPreferenceValue(FRoundedCorners);
  const bool round =
      (value == 2 || value == 3) && !gtk_window_get_decorated(Handle()) &&
      !(gdk_window_get_state(window) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN));
  if (!round) {
    gdk_window_shape_combine_region(window, nullptr, 0, 0);
    return;
  }
  const int w = gdk_window_get_width(window), h = gdk_window_get_height(window);
  const int r = value == 3 ? 4 : 8;
  cairo_region_t* region = cairo_region_create();
  for (int y = 0; y < h; ++y) {
    // Inset of this row inside a corner of radius r.
    int inset = 0;
    const int dy = y < r ? r - y : (y >= h - r ? y - (h - r) + 1 : 0);
    if (dy > 0) inset = r - static_cast<int>(std::sqrt(double(r * r - (dy - 0.5) * (dy - 0.5))));
    const cairo_rectangle_int_t row{inset, y, w - 2 * inset, 1};
    if (row.width > 0) cairo_region_union_rectangle(region, &row);
  }
  gdk_window_shape_combine_region(window, region, 0, 0);
  cairo_region_destroy(region);
}

}  // namespace kru
