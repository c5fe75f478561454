/*
 * Shows a GTK message box and waits for it in a nested main-loop iteration through TModalRun. Run
 * registers each open run in FOpen, so that the destructor can abandon runs that are still waiting
 * and hide their dialogs. A run is shared between Run's stack and FOpen, which lets Run find out
 * about the abandoning after its object is gone.
 */
#include "platform/ui/message_box.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/ui/gtk_handles.h"
#include "platform/ui/modal_run.h"
#include "platform/ui/styles.h"

namespace kru {

// The dialog a run waits on; the run also serves as the user data of the dialog's signal handlers.
struct TMessageBox::TRun : TModalRun {
  GtkWidget* Dialog = nullptr;
};

namespace {

// Something else destroyed the box (its owner went): it counts as cancelled.
void OnDestroy(GtkWidget*, gpointer run) {
  static_cast<TModalRun*>(run)->Finish();
}

GtkMessageType MessageType(TMessageBoxKind kind) {
  switch (kind) {
    case TMessageBoxKind::Warning:
      return GTK_MESSAGE_WARNING;
    case TMessageBoxKind::Error:
      return GTK_MESSAGE_ERROR;
    case TMessageBoxKind::Question:
      return GTK_MESSAGE_QUESTION;
    case TMessageBoxKind::Info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

}  // namespace

TMessageBox::TMessageBox(TNativeWindow owner) : FOwner(owner) {}

// Each waiting Run leaves its Wait loop. It keeps its own reference to the run, so the run
// outlives this vector.
TMessageBox::~TMessageBox() {
  for (const auto& run : FOpen) {
    run->Abandon();
    gtk_widget_hide(run->Dialog);
  }
}

bool TMessageBox::Run(const TMessageBoxOptions& options, bool& abandoned) {
  abandoned = false;
  // Only the owner's life is tied to this object; the box lives as long as the run does.
  auto run = std::make_shared<TRun>();
  // A box destroyed from outside finishes without an answer and so reads as Cancel.
  run->Response = GTK_RESPONSE_CANCEL;
  // A hidden owner is not used as the parent; the box is centred instead.
  GtkWindow* owner = FOwner != nullptr && gtk_widget_get_visible(GtkWidgetOf(FOwner))
                         ? GtkWindowOf(FOwner)
                         : nullptr;
  run->Dialog = gtk_message_dialog_new(
      owner, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      MessageType(options.Kind), options.Ask ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
      options.Text.c_str());
  // The sunk reference keeps Dialog valid after an outside destroy, for the disconnects and the
  // destroy below.
  g_object_ref_sink(run->Dialog);
  const char* appName = g_get_application_name();
  const std::string title = !options.Title.empty() ? options.Title : appName ? appName : "";
  gtk_window_set_title(GTK_WINDOW(run->Dialog), title.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(run->Dialog), GTK_RESPONSE_OK);
  if (owner == nullptr) gtk_window_set_position(GTK_WINDOW(run->Dialog), GTK_WIN_POS_CENTER);
  PrepareWindowForStyle(NativeWindowOf(GTK_WINDOW(run->Dialog)));
  const gulong handlers[] = {
      g_signal_connect(run->Dialog, "response", G_CALLBACK(TModalRun::OnResponse<GtkDialog>),
                       static_cast<TModalRun*>(run.get())),
      g_signal_connect(run->Dialog, "destroy", G_CALLBACK(OnDestroy),
                       static_cast<TModalRun*>(run.get()))};

  FOpen.push_back(run);
  gtk_widget_show(run->Dialog);
  run->Wait();

  // An abandoned run's object, and with it FOpen, is already gone, so it is left untouched.
  if (!run->Abandoned) FOpen.erase(std::find(FOpen.begin(), FOpen.end(), run));
  abandoned = run->Abandoned;
  // The handlers go first, so destroying the dialog does not call OnDestroy on the run.
  for (const gulong handler : handlers) g_signal_handler_disconnect(run->Dialog, handler);
  gtk_widget_destroy(run->Dialog);
  g_object_unref(run->Dialog);
  return !abandoned && run->Response == GTK_RESPONSE_OK;
}

}  // namespace kru
