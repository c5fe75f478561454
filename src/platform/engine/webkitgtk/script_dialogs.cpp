/*
 * Shows a page's JavaScript alert, confirm and prompt as modal GTK message dialogs over the view's
 * window. RunScriptDialog builds the dialog, runs it in a nested loop and writes the user's answer
 * back into WebKit's request. The title comes from ScriptDialogTitle: the application's name for
 * its own pages, or the page's origin for any other page. OriginOf and AppName supply those two
 * parts and stay internal to this file.
 */
#include "platform/engine/webkitgtk/script_dialogs.h"

#include <gtk/gtk.h>

#include "platform/engine/engine_core.h"

namespace kru::engine {
namespace {

std::string OriginOf(std::string_view uri) {
  const std::string text(uri);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return text.substr(0, text.find_first_of("?#"));
  std::string origin = g_uri_get_scheme(parsed);
  origin += ':';
  if (const char* host = g_uri_get_host(parsed); host && *host) {
    origin += "//";
    origin += host;
    if (g_uri_get_port(parsed) > 0) origin += ":" + std::to_string(g_uri_get_port(parsed));
  }
  g_uri_unref(parsed);
  return origin;
}

// The application's name as the process gave it, else the window's caption.
std::string AppName(GtkWidget* toplevel) {
  if (const char* name = g_get_application_name(); name && *name) return name;
  if (GTK_IS_WINDOW(toplevel)) {
    if (const char* title = gtk_window_get_title(GTK_WINDOW(toplevel)); title) return title;
  }
  return "";
}

}  // namespace

std::string ScriptDialogTitle(std::string_view uri, std::string_view appName) {
  if (IsAppUri(uri)) return std::string(appName);
  return OriginOf(uri);
}

// Returns false for before-unload and any other type. OnScriptDialog passes that result back to
// WebKit, which then handles those dialogs itself.
bool RunScriptDialog(WebKitWebView* view, WebKitScriptDialog* request) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(request);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM &&
      type != WEBKIT_SCRIPT_DIALOG_PROMPT)
    return false;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // When the view is not inside a window, the dialog opens without a parent.
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  const char* uri = webkit_web_view_get_uri(view);
  const std::string title = ScriptDialogTitle(uri ? uri : "", AppName(toplevel));
  const char* message = webkit_script_dialog_get_message(request);

  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
      message ? message : "");
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = gtk_entry_new();
    const char* text = webkit_script_dialog_prompt_get_default_text(request);
    gtk_entry_set_text(GTK_ENTRY(entry), text ? text : "");
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))),
                     entry, FALSE, FALSE, 0);
    gtk_widget_show(entry);
    gtk_widget_grab_focus(entry);
  }
  // The view may go while the dialog runs its own loop.
  g_object_ref(view);
  // gtk_dialog_run blocks in a nested main loop. Cancel, or closing the dialog, gives a response
  // other than OK, so a confirm is set to false and a prompt's text is left unset.
  const bool ok = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(request, ok);
  } else if (type == WEBKIT_SCRIPT_DIALOG_PROMPT && ok) {
    webkit_script_dialog_prompt_set_text(request, gtk_entry_get_text(GTK_ENTRY(entry)));
  }
  gtk_widget_destroy(dialog);
  g_object_unref(view);
  return true;
}

}  // namespace kru::engine
