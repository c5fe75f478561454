/*
 * Builds and runs the standard message dialog and a plain notice on GTK. ShowCustomMessageDialog
 * walks the fixed button table and creates a button for each member of the set, gives captions
 * from the list to the buttons in creation order, then runs the dialog modally over the main form
 * and maps its response to a modal result. ShowNotice is the one-button form without a parent.
 */
#include "platform/ui/message_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/gtk_handles.h"
#include "platform/ui/message_dialog_buttons.h"
#include "platform/ui/styles.h"

namespace kru {
namespace {

struct TTypeInfo {
  GtkMessageType Gtk;
  const char* Icon;
};

// mtCustom gives GTK_MESSAGE_OTHER and no icon, so the icon block below is skipped.
TTypeInfo TypeInfo(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return {GTK_MESSAGE_WARNING, "dialog-warning"};
    case TMsgDlgType::mtError:
      return {GTK_MESSAGE_ERROR, "dialog-error"};
    case TMsgDlgType::mtInformation:
      return {GTK_MESSAGE_INFO, "dialog-information"};
    case TMsgDlgType::mtConfirmation:
      return {GTK_MESSAGE_QUESTION, "dialog-question"};
    case TMsgDlgType::mtCustom:
      break;
  }
  return {GTK_MESSAGE_OTHER, nullptr};
}

}  // namespace

int ShowCustomMessageDialog(const std::string& msg, TMsgDlgType dlgType,
                            const TMsgDlgButtons& buttons, const std::vector<std::string>& captions,
                            const std::string& caption) {
  // Without a working application the dialog is not shown and the result is Cancel.
  if (!Application.Initialize()) return mrCancel;
  const TTypeInfo type = TypeInfo(dlgType);
  GtkWindow* parent = Application.MainForm ? GtkWindowOf(Application.MainForm->Handle()) : nullptr;
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type.Gtk, GTK_BUTTONS_NONE,
                                             "%s", msg.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  if (type.Icon) {
    gtk_window_set_icon_name(GTK_WINDOW(dialog), type.Icon);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* image = gtk_image_new_from_icon_name(type.Icon, GTK_ICON_SIZE_DIALOG);
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
    gtk_widget_show(image);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  // Counts the buttons created so far, which is the index into captions. For example, with
  // {mbCancel, mbYes} and captions {"Sure"}, Yes comes first in the table and shows "Sure", and
  // Cancel keeps "Cancel".
  std::size_t created = 0;
  for (const auto& info : kMsgDlgButtons) {
    if (std::find(buttons.begin(), buttons.end(), info.Button) == buttons.end()) continue;
    const bool custom = created < captions.size();
    const std::string text = custom ? captions[created] : info.Caption;
    GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(dialog), text.c_str(), info.Result);
    // Our captions are shown as written; the standard ones carry mnemonics.
    gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);
    // Standard captions lose their ampersands, so "N&o to All" is shown as "No to All".
    if (!custom) {
      std::string plain;
      for (char c : text)
        if (c != '&') plain += c;
      gtk_button_set_label(GTK_BUTTON(button), plain.c_str());
    }
    ++created;
  }
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  PrepareWindowForStyle(NativeWindowOf(GTK_WINDOW(dialog)));
  // gtk_dialog_run returns a negative response when the dialog is closed without a button, such as
  // from the title bar.
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Pending events are handled after the dialog goes, before the caller continues.
  Application.ProcessMessages();
  // Button results in the table are positive, so any other response becomes Cancel.
  return response > 0 ? response : mrCancel;
}

void ShowNotice(const std::string& message) {
  // Without a default display there is nothing to show on, so it returns at once.
  if (gdk_display_get_default() == nullptr) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_OK, "%s", message.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  PrepareWindowForStyle(NativeWindowOf(GTK_WINDOW(dialog)));
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace kru
