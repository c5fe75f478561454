/*
 * Passes resize, taskbar and pointer wishes straight to GTK for the window behind the handle.
 */
#include "platform/ui/window_hints.h"

#include "platform/ui/gtk_handles.h"

namespace kru {

void SetWindowResizable(TNativeWindow window, bool resizable) {
  gtk_window_set_resizable(GtkWindowOf(window), resizable);
}

void HideFromTaskbar(TNativeWindow window) {
  gtk_window_set_skip_taskbar_hint(GtkWindowOf(window), TRUE);
  gtk_window_set_skip_pager_hint(GtkWindowOf(window), TRUE);
}

void ShowBusyPointer(TNativeWindow window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GtkWidgetOf(window));
  if (!gdkWindow) return;
  // If the cursor theme lacks "progress", this gives null, and setting a null cursor falls back to
  // the parent's cursor.
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gdkWindow), "progress");
  gdk_window_set_cursor(gdkWindow, cursor);
  // The window keeps its own reference to the cursor, so ours is dropped.
  if (cursor) g_object_unref(cursor);
}

}  // namespace kru
