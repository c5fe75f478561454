#include "platform/ui/browser_frame.h"

#include <gtk/gtk.h>

namespace kru {

TBrowserFrame::TBrowserFrame() {
  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  g_object_ref_sink(box_);
  gtk_widget_set_hexpand(box_, TRUE);
  gtk_widget_set_vexpand(box_, TRUE);
  progress_bar_ = gtk_progress_bar_new();
  gtk_widget_set_size_request(progress_bar_, -1, 4);
  gtk_progress_bar_set_pulse_step(GTK_PROGRESS_BAR(progress_bar_), 0.05);
  gtk_box_pack_end(GTK_BOX(box_), progress_bar_, FALSE, FALSE, 0);
  gtk_widget_show(progress_bar_);
  gtk_widget_show(box_);
  pulse_source_ = g_timeout_add(100, Pulse, this);
}

TBrowserFrame::~TBrowserFrame() {
  if (pulse_source_) g_source_remove(pulse_source_);
  if (GtkWidget* parent = gtk_widget_get_parent(box_))
    gtk_container_remove(GTK_CONTAINER(parent), box_);
  g_object_unref(box_);
}

int TBrowserFrame::Pulse(void* self) {
  gtk_progress_bar_pulse(GTK_PROGRESS_BAR(static_cast<TBrowserFrame*>(self)->progress_bar_));
  return G_SOURCE_CONTINUE;
}

void TBrowserFrame::MoveToTop(TNativeWidget child) {
  gtk_box_reorder_child(GTK_BOX(box_), child, 0);
}

void TBrowserFrame::EndProgress() {
  gtk_widget_hide(progress_bar_);
  if (pulse_source_) {
    g_source_remove(pulse_source_);
    pulse_source_ = 0;
  }
}

void TBrowserFrame::FocusContainer() {
  if (GtkWidget* holder = gtk_widget_get_parent(box_)) {
    if (gtk_widget_get_can_focus(holder)) gtk_widget_grab_focus(holder);
  }
}

void TBrowserFrame::FocusOuterContainer() {
  if (GtkWidget* parent = gtk_widget_get_parent(box_)) {
    if (GtkWidget* grand = gtk_widget_get_parent(parent)) gtk_widget_grab_focus(grand);
  }
}

void PlaceFilling(TNativeWidget container, TNativeWidget child) {
  gtk_container_add(GTK_CONTAINER(container), child);
  if (GTK_IS_BOX(container))
    gtk_box_set_child_packing(GTK_BOX(container), child, TRUE, TRUE, 0, GTK_PACK_START);
}

}  // namespace kru
