/*
 * Builds a vertical box that the frame sinks and owns, with a 4-pixel-high progress bar packed at
 * its end. A 100 ms timeout pulses the bar until EndProgress hides it and removes the timeout.
 * Other code adds the browser's widgets to the box and lifts them to the top with MoveToTop. The
 * focus helpers walk one or two parents up from the box.
 */
#include "platform/ui/browser_frame.h"

#include "platform/ui/gtk_handles.h"

namespace kru {

TBrowserFrame::TBrowserFrame() {
  box_ = NativeWidgetOf(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  g_object_ref_sink(GtkWidgetOf(box_));
  gtk_widget_set_hexpand(GtkWidgetOf(box_), TRUE);
  gtk_widget_set_vexpand(GtkWidgetOf(box_), TRUE);
  progress_bar_ = NativeWidgetOf(gtk_progress_bar_new());
  gtk_widget_set_size_request(GtkWidgetOf(progress_bar_), -1, 4);
  gtk_progress_bar_set_pulse_step(GTK_PROGRESS_BAR(GtkWidgetOf(progress_bar_)), 0.05);
  gtk_box_pack_end(GTK_BOX(GtkWidgetOf(box_)), GtkWidgetOf(progress_bar_), FALSE, FALSE, 0);
  gtk_widget_show(GtkWidgetOf(progress_bar_));
  gtk_widget_show(GtkWidgetOf(box_));
  // The id is kept so EndProgress and the destructor can remove the source, which holds a bare
  // this.
  pulse_source_ = g_timeout_add(100, Pulse, this);
}

TBrowserFrame::~TBrowserFrame() {
  if (pulse_source_) g_source_remove(pulse_source_);
  if (GtkWidget* parent = gtk_widget_get_parent(GtkWidgetOf(box_)))
    gtk_container_remove(GTK_CONTAINER(parent), GtkWidgetOf(box_));
  g_object_unref(GtkWidgetOf(box_));
}

int TBrowserFrame::Pulse(void* self) {
  gtk_progress_bar_pulse(
      GTK_PROGRESS_BAR(GtkWidgetOf(static_cast<TBrowserFrame*>(self)->progress_bar_)));
  return G_SOURCE_CONTINUE;
}

void TBrowserFrame::MoveToTop(TNativeWidget child) {
  gtk_box_reorder_child(GTK_BOX(GtkWidgetOf(box_)), GtkWidgetOf(child), 0);
}

void TBrowserFrame::EndProgress() {
  gtk_widget_hide(GtkWidgetOf(progress_bar_));
  // Zeroing the id makes a second EndProgress, and the destructor, skip removing a source that is
  // already gone.
  if (pulse_source_) {
    g_source_remove(pulse_source_);
    pulse_source_ = 0;
  }
}

void TBrowserFrame::FocusContainer() {
  if (GtkWidget* holder = gtk_widget_get_parent(GtkWidgetOf(box_))) {
    if (gtk_widget_get_can_focus(holder)) gtk_widget_grab_focus(holder);
  }
}

void TBrowserFrame::FocusOuterContainer() {
  if (GtkWidget* parent = gtk_widget_get_parent(GtkWidgetOf(box_))) {
    if (GtkWidget* grand = gtk_widget_get_parent(parent)) gtk_widget_grab_focus(grand);
  }
}

void PlaceFilling(TNativeWidget container, TNativeWidget child) {
  GtkWidget* holder = GtkWidgetOf(container);
  gtk_container_add(GTK_CONTAINER(holder), GtkWidgetOf(child));
  // gtk_container_add packs with the box's defaults; repacking makes the child expand and fill,
  // while other containers keep their own layout.
  if (GTK_IS_BOX(holder))
    gtk_box_set_child_packing(GTK_BOX(holder), GtkWidgetOf(child), TRUE, TRUE, 0, GTK_PACK_START);
}

}  // namespace kru
