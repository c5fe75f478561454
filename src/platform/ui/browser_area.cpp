#include "platform/ui/browser_area.h"

#include <gtk/gtk.h>

#include <utility>

#include "platform/ui/gdk_virtual_keys.h"

namespace kru {

TBrowserArea::TBrowserArea(TEvents events) : events_(std::move(events)) {
  widget_ = gtk_layout_new(nullptr, nullptr);
  g_object_ref_sink(widget_);
  gtk_widget_set_hexpand(widget_, TRUE);
  gtk_widget_set_vexpand(widget_, TRUE);
  gtk_widget_set_size_request(widget_, 1, 1);
  g_signal_connect(widget_, "size-allocate", G_CALLBACK(OnSizeAllocate), this);
  g_signal_connect(widget_, "notify::visible", G_CALLBACK(OnVisibilityChanged), this);
  g_signal_connect(widget_, "hierarchy-changed", G_CALLBACK(OnHierarchyChanged), this);
  g_signal_connect(widget_, "map", G_CALLBACK(OnMap), nullptr);
}

TBrowserArea::~TBrowserArea() {
  DisconnectToplevel();
  g_signal_handlers_disconnect_by_data(widget_, this);
  if (GtkWidget* parent = gtk_widget_get_parent(widget_))
    gtk_container_remove(GTK_CONTAINER(parent), widget_);
  g_object_unref(widget_);
}

bool TBrowserArea::PlaceIn(TNativeWidget container) {
  if (GtkWidget* current = gtk_widget_get_parent(widget_)) {
    if (current == container) return false;
    gtk_container_remove(GTK_CONTAINER(current), widget_);
  }
  if (!container) return false;
  gtk_container_add(GTK_CONTAINER(container), widget_);
  gtk_widget_show(widget_);
  return true;
}

void TBrowserArea::GrabFocus() {
  gtk_widget_grab_focus(widget_);
}

int TBrowserArea::Width() const {
  return gtk_widget_get_allocated_width(widget_);
}

int TBrowserArea::Height() const {
  return gtk_widget_get_allocated_height(widget_);
}

bool TBrowserArea::ActivateWindowShortcut(std::uint32_t virtualKey, bool shift, bool control,
                                          bool alt) {
  const unsigned keyval = KeyvalFromVirtualKey(virtualKey);
  if (keyval == 0) return false;
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget_);
  if (!toplevel || !gtk_widget_is_toplevel(toplevel)) return false;
  unsigned mask = 0;
  if (shift) mask |= GDK_SHIFT_MASK;
  if (control) mask |= GDK_CONTROL_MASK;
  if (alt) mask |= GDK_MOD1_MASK;
  return gtk_accel_groups_activate(G_OBJECT(toplevel), keyval, static_cast<GdkModifierType>(mask));
}

void TBrowserArea::OnSizeAllocate(GtkWidget*, void*, void* self) {
  auto* area = static_cast<TBrowserArea*>(self);
  if (area->events_.Resized) area->events_.Resized();
}

// A window made anew (another title bar) lays out the area before the area is realized, when
// the view inside cannot take its bounds yet; laying it out once more when it is mapped gives
// the view its size back.
void TBrowserArea::OnMap(GtkWidget* widget, void*) {
  gtk_widget_queue_resize(widget);
}

void TBrowserArea::OnVisibilityChanged(GtkWidget* widget, void*, void* self) {
  auto* area = static_cast<TBrowserArea*>(self);
  if (area->events_.VisibilityChanged)
    area->events_.VisibilityChanged(gtk_widget_get_visible(widget));
}

int TBrowserArea::OnToplevelStateEvent(GtkWidget*, void* event, void* self) {
  auto* area = static_cast<TBrowserArea*>(self);
  const auto* state = static_cast<const GdkEventWindowState*>(event);
  if ((state->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && area->events_.MinimizedChanged)
    area->events_.MinimizedChanged((state->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  return FALSE;
}

void TBrowserArea::OnHierarchyChanged(GtkWidget* widget, GtkWidget*, void* self) {
  auto* area = static_cast<TBrowserArea*>(self);
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  if (!gtk_widget_is_toplevel(toplevel)) toplevel = nullptr;
  if (toplevel == area->toplevel_) return;
  area->DisconnectToplevel();
  area->toplevel_ = toplevel;
  if (toplevel)
    area->toplevel_state_handler_ =
        g_signal_connect(toplevel, "window-state-event", G_CALLBACK(OnToplevelStateEvent), self);
}

void TBrowserArea::DisconnectToplevel() {
  if (toplevel_ && toplevel_state_handler_)
    g_signal_handler_disconnect(toplevel_, toplevel_state_handler_);
  toplevel_ = nullptr;
  toplevel_state_handler_ = 0;
}

}  // namespace kru
