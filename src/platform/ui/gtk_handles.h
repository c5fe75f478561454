#pragma once
// Native handles on GTK: a TNativeWindow is a GtkWindow, a TNativeWidget a GtkWidget.

#include <gtk/gtk.h>

#include "platform/ui/native_handle.h"

namespace kru {

inline GtkWindow* GtkWindowOf(TNativeWindow window) {
  return reinterpret_cast<GtkWindow*>(window);
}
inline GtkWidget* GtkWidgetOf(TNativeWindow window) {
  return reinterpret_cast<GtkWidget*>(window);
}
inline GtkWidget* GtkWidgetOf(TNativeWidget widget) {
  return reinterpret_cast<GtkWidget*>(widget);
}
inline TNativeWindow NativeWindowOf(GtkWindow* window) {
  return reinterpret_cast<TNativeWindow>(window);
}
inline TNativeWidget NativeWidgetOf(GtkWidget* widget) {
  return reinterpret_cast<TNativeWidget>(widget);
}

}  // namespace kru
