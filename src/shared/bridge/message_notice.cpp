// The modal notice shown by functions that need the application archive.

#include <gtk/gtk.h>

#include "shared/bridge/browser_external_module.h"

namespace kru {

void TBrowserExternalModule::ShowMessage(const std::string& message) {
  if (OnShowMessage) {
    OnShowMessage(message);
    return;
  }
  if (gdk_display_get_default() == nullptr) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_OK, "%s", message.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace kru
