#include "platform/ui/window_identity.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "platform/ui/gtk_handles.h"

namespace kru {

void SetApplicationIdentity(const std::string& id) {
  if (id.empty()) return;
  g_set_prgname(id.c_str());
  gdk_set_program_class(id.c_str());
}

void PresentForLaterStart(TNativeWindow window, const std::string& startupId) {
  if (window == nullptr) return;
  guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  // The request stands for a person's action just now; GDK_CURRENT_TIME would send the time of
  // this process's last input, and the window manager would take it for focus stealing.
  GdkWindow* gdkWindow = gtk_widget_get_window(GtkWidgetOf(window));
  if (gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow))
    time = gdk_x11_get_server_time(gdkWindow);
#endif
  gtk_window_present_with_time(GtkWindowOf(window), time);
  // Ends the launch feedback (a busy pointer, a spinning entry) the desktop began for it.
  if (!startupId.empty()) gdk_notify_startup_complete_with_id(startupId.c_str());
}

}  // namespace kru
