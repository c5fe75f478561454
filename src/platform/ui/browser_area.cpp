/*
 * Wraps a GtkLayout that fills its parent and turns toolkit signals into the owner's callbacks.
 * TBrowserAreaSignals holds the static handlers, and each receives the TBrowserArea as user data.
 * When the area moves, a hierarchy change attaches a window-state handler to whichever toplevel
 * now holds it, so minimize events follow the area between windows. The widget is sunk and
 * referenced at construction, so it survives removal from any container until the destructor drops
 * that reference.
 */
#include "platform/ui/browser_area.h"

#include <utility>

#include "platform/ui/gdk_virtual_keys.h"
#include "platform/ui/gtk_handles.h"

namespace kru {

// The toolkit's signal handlers.
struct TBrowserAreaSignals {
  static void OnSizeAllocate(GtkWidget*, void*, void* self) {
    auto* area = static_cast<TBrowserArea*>(self);
    // Fires on every allocation, whether or not the size changed; an unset callback is skipped.
    if (area->events_.Resized) area->events_.Resized();
  }

  // A window made anew (another title bar) lays out the area before the area is realized, when
  // the view inside cannot take its bounds yet; laying it out once more when it is mapped gives
  // the view its size back.
  static void OnMap(GtkWidget* widget, void*) { gtk_widget_queue_resize(widget); }

  static void OnVisibilityChanged(GtkWidget* widget, void*, void* self) {
    auto* area = static_cast<TBrowserArea*>(self);
    if (area->events_.VisibilityChanged)
      area->events_.VisibilityChanged(gtk_widget_get_visible(widget));
  }

  static int OnToplevelStateEvent(GtkWidget*, void* event, void* self) {
    auto* area = static_cast<TBrowserArea*>(self);
    const auto* state = static_cast<const GdkEventWindowState*>(event);
    // Only a change of the iconified bit is reported, e.g. a maximize alone reaches no callback.
    if ((state->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && area->events_.MinimizedChanged)
      area->events_.MinimizedChanged((state->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
    // Returning FALSE lets the window's other handlers see the event too.
    return FALSE;
  }

  static void OnHierarchyChanged(GtkWidget* widget, GtkWidget*, void* self) {
    auto* area = static_cast<TBrowserArea*>(self);
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    // A widget not yet inside a window gets its topmost ancestor back, which is no toplevel; that
    // case counts as no window.
    if (!gtk_widget_is_toplevel(toplevel)) toplevel = nullptr;
    // With the same toplevel, the existing handler is kept rather than a second one connected.
    if (NativeWidgetOf(toplevel) == area->toplevel_) return;
    // The old window's handler must go before toplevel_ is overwritten; otherwise it stays on the
    // old window and keeps calling into this object.
    area->DisconnectToplevel();
    area->toplevel_ = NativeWidgetOf(toplevel);
    if (toplevel)
      area->toplevel_state_handler_ =
          g_signal_connect(toplevel, "window-state-event", G_CALLBACK(OnToplevelStateEvent), self);
  }
};

TBrowserArea::TBrowserArea(TEvents events) : events_(std::move(events)) {
  GtkWidget* widget = gtk_layout_new(nullptr, nullptr);
  widget_ = NativeWidgetOf(widget);
  // gtk_layout_new gives a floating reference; sinking it makes this object its owner, balanced by
  // the unref in the destructor.
  g_object_ref_sink(widget);
  gtk_widget_set_hexpand(GtkWidgetOf(widget_), TRUE);
  gtk_widget_set_vexpand(GtkWidgetOf(widget_), TRUE);
  // A 1x1 request lets the layout shrink to almost nothing, while hexpand and vexpand make it take
  // the space left.
  gtk_widget_set_size_request(GtkWidgetOf(widget_), 1, 1);
  g_signal_connect(GtkWidgetOf(widget_), "size-allocate",
                   G_CALLBACK(TBrowserAreaSignals::OnSizeAllocate), this);
  g_signal_connect(GtkWidgetOf(widget_), "notify::visible",
                   G_CALLBACK(TBrowserAreaSignals::OnVisibilityChanged), this);
  g_signal_connect(GtkWidgetOf(widget_), "hierarchy-changed",
                   G_CALLBACK(TBrowserAreaSignals::OnHierarchyChanged), this);
  // OnMap needs only the widget, so it is given no user data.
  g_signal_connect(GtkWidgetOf(widget_), "map", G_CALLBACK(TBrowserAreaSignals::OnMap), nullptr);
}

TBrowserArea::~TBrowserArea() {
  DisconnectToplevel();
  // Handlers go before the widget leaves its container, so the removal cannot call back into an
  // object being destroyed.
  g_signal_handlers_disconnect_by_data(GtkWidgetOf(widget_), this);
  if (GtkWidget* parent = gtk_widget_get_parent(GtkWidgetOf(widget_)))
    gtk_container_remove(GTK_CONTAINER(parent), GtkWidgetOf(widget_));
  g_object_unref(GtkWidgetOf(widget_));
}

bool TBrowserArea::PlaceIn(TNativeWidget container) {
  // In the same container nothing moves and the answer is false; otherwise the area leaves its old
  // container first, kept alive by its own reference while it has no parent.
  if (GtkWidget* current = gtk_widget_get_parent(GtkWidgetOf(widget_))) {
    if (current == GtkWidgetOf(container)) return false;
    gtk_container_remove(GTK_CONTAINER(current), GtkWidgetOf(widget_));
  }
  if (!container) return false;
  gtk_container_add(GTK_CONTAINER(GtkWidgetOf(container)), GtkWidgetOf(widget_));
  gtk_widget_show(GtkWidgetOf(widget_));
  return true;
}

void TBrowserArea::GrabFocus() {
  gtk_widget_grab_focus(GtkWidgetOf(widget_));
}

int TBrowserArea::Width() const {
  return gtk_widget_get_allocated_width(GtkWidgetOf(widget_));
}

int TBrowserArea::Height() const {
  return gtk_widget_get_allocated_height(GtkWidgetOf(widget_));
}

bool TBrowserArea::ActivateWindowShortcut(std::uint32_t virtualKey, bool shift, bool control,
                                          bool alt) {
  const unsigned keyval = KeyvalFromVirtualKey(virtualKey);
  // KeyvalFromVirtualKey answers 0 for a code it cannot map.
  if (keyval == 0) return false;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GtkWidgetOf(widget_));
  if (!toplevel || !gtk_widget_is_toplevel(toplevel)) return false;
  // Each modifier adds its GDK mask, e.g. control and shift give GDK_SHIFT_MASK |
  // GDK_CONTROL_MASK, with alt as GDK_MOD1_MASK.
  unsigned mask = 0;
  if (shift) mask |= GDK_SHIFT_MASK;
  if (control) mask |= GDK_CONTROL_MASK;
  if (alt) mask |= GDK_MOD1_MASK;
  return gtk_accel_groups_activate(G_OBJECT(toplevel), keyval, static_cast<GdkModifierType>(mask));
}

void TBrowserArea::DisconnectToplevel() {
  // A zero handler id means nothing was connected, so both are checked.
  if (toplevel_ && toplevel_state_handler_)
    g_signal_handler_disconnect(GtkWidgetOf(toplevel_), toplevel_state_handler_);
  toplevel_ = nullptr;
  toplevel_state_handler_ = 0;
}

}  // namespace kru
