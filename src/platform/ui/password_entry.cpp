/*
 * Puts a masked password entry at a fixed position inside a form's client area and reports its
 * text on every key release. The object keeps its own reference to the entry and disconnects its
 * handlers by its own pointer when it goes, so the callback never reaches a destroyed object.
 */
#include "platform/ui/password_entry.h"

#include "platform/ui/gtk_handles.h"

namespace kru {

TPasswordEntry::TPasswordEntry(TNativeWidget clientArea, int left, int top, int width, int height,
                               std::function<void(const std::string&)> keyUp)
    : FEntry(NativeWidgetOf(gtk_entry_new())), FKeyUp(std::move(keyUp)) {
  // A fixed container allows placing the entry at exact coordinates inside the client area's box.
  GtkWidget* fixed = gtk_fixed_new();
  gtk_box_pack_start(GTK_BOX(GtkWidgetOf(clientArea)), fixed, TRUE, TRUE, 0);
  GtkEntry* entry = GTK_ENTRY(GtkWidgetOf(FEntry));
  gtk_entry_set_visibility(entry, FALSE);
  gtk_entry_set_invisible_char(entry, '*');
  gtk_entry_set_input_purpose(entry, GTK_INPUT_PURPOSE_PASSWORD);
  gtk_entry_set_icon_from_icon_name(entry, GTK_ENTRY_ICON_PRIMARY, "dialog-password");
  gtk_widget_set_size_request(GtkWidgetOf(FEntry), width, height);
  gtk_fixed_put(GTK_FIXED(fixed), GtkWidgetOf(FEntry), left, top);
  // The entry belongs to the window; the reference keeps it valid until this object goes.
  g_object_ref(GtkWidgetOf(FEntry));
  g_signal_connect(
      FEntry, "key-release-event",
      G_CALLBACK(+[](GtkWidget* widget, GdkEventKey*, gpointer self) -> gboolean {
        // Returning FALSE lets the key release reach the entry's other handlers.
        static_cast<TPasswordEntry*>(self)->FKeyUp(gtk_entry_get_text(GTK_ENTRY(widget)));
        return FALSE;
      }),
      this);
  gtk_widget_show_all(fixed);
  gtk_widget_grab_focus(GtkWidgetOf(FEntry));
}

TPasswordEntry::~TPasswordEntry() {
  // Handlers are removed before the reference goes, so no later key release calls FKeyUp on this
  // object.
  g_signal_handlers_disconnect_by_data(GtkWidgetOf(FEntry), this);
  g_object_unref(GtkWidgetOf(FEntry));
}

std::string TPasswordEntry::Text() const {
  return gtk_entry_get_text(GTK_ENTRY(GtkWidgetOf(FEntry)));
}

}  // namespace kru
