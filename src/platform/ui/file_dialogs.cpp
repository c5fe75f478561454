/*
 * Runs a GtkFileChooserNative modally, spinning the main loop through TModalRun until its response
 * signal arrives. The per-run state is a shared TRun held both by the local in Run() and by
 * FCurrent. The destructor can therefore mark the run abandoned and hide the dialog while Run()
 * keeps its own reference and cleans up after the wait. CaseInsensitiveGlob rewrites masks so that
 * letters match in either case.
 */
#include "platform/ui/file_dialogs.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <stdexcept>

#include "platform/ui/gtk_handles.h"
#include "platform/ui/modal_run.h"

namespace kru {

// The dialog sits in the shared run state so the destructor can reach it through FCurrent.
struct TFileDialog::TRun : TModalRun {
  GtkFileChooserNative* Dialog = nullptr;
};

namespace {

// Takes ownership of a g_malloc'd string: copies it, frees it, and gives empty for null.
std::string TakeString(gchar* text) {
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

void SetFileName(GtkFileChooser* chooser, TFileDialogKind kind, const std::string& fileName) {
  if (fileName.empty()) return;
  const std::string base = TakeString(g_path_get_basename(fileName.c_str()));
  // A name without '/' is a bare name, and the chooser keeps its own folder.
  const bool hasFolder = fileName.find('/') != std::string::npos;
  if (hasFolder) {
    const std::string folder = TakeString(g_path_get_dirname(fileName.c_str()));
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  }
  // Save fills in the name field; Open and folder selection preselect only a full path that exists
  // on disk.
  if (kind == TFileDialogKind::Save) {
    gtk_file_chooser_set_current_name(chooser, base.c_str());
  } else if (hasFolder && g_file_test(fileName.c_str(), G_FILE_TEST_EXISTS)) {
    gtk_file_chooser_set_filename(chooser, fileName.c_str());
  }
}

}  // namespace

std::string CaseInsensitiveGlob(const std::string& mask) {
  // Every name matches, including names without a dot.
  if (mask == "*.*") return "*";
  std::string glob;
  bool inSet = false;
  for (const char c : mask) {
    // Only ASCII letters are doubled; wildcards, digits and UTF-8 bytes pass through unchanged.
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c == '[') inSet = true;
    if (c == ']') inSet = false;
    if (!letter) {
      glob += c;
    } else if (inSet) {
      glob += g_ascii_tolower(c);
      glob += g_ascii_toupper(c);
    } else {
      glob += '[';
      glob += g_ascii_tolower(c);
      glob += g_ascii_toupper(c);
      glob += ']';
    }
  }
  return glob;
}

TFileDialog::TFileDialog(TNativeWindow owner) : FOwner(owner) {}

TFileDialog::~TFileDialog() {
  if (FCurrent) {
    // Marks the run abandoned, so the waiting Run() leaves FCurrent alone and frees the dialog
    // through its own shared reference.
    FCurrent->Abandon();
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(FCurrent->Dialog));
  }
}

std::optional<std::string> TFileDialog::Run(TFileDialogKind kind, const TFileDialogOptions& options,
                                            bool& abandoned) {
  abandoned = false;
  if (FCurrent) throw std::runtime_error("Another file dialog is already open");
  const GtkFileChooserAction action = kind == TFileDialogKind::Open ? GTK_FILE_CHOOSER_ACTION_OPEN
                                      : kind == TFileDialogKind::Save
                                          ? GTK_FILE_CHOOSER_ACTION_SAVE
                                          : GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  const char* accept = kind == TFileDialogKind::Open   ? "_Open"
                       : kind == TFileDialogKind::Save ? "_Save"
                                                       : "_Select";
  // Only the owner's life is tied to this object; the dialog lives as long as the run does.
  auto run = std::make_shared<TRun>();
  // This stays the default until the response handler stores another, and only GTK_RESPONSE_ACCEPT
  // yields a path.
  run->Response = GTK_RESPONSE_CANCEL;
  run->Dialog = gtk_file_chooser_native_new(options.Title.c_str(), GtkWindowOf(FOwner), action,
                                            accept, "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(run->Dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(run->Dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (kind == TFileDialogKind::SelectFolder) {
    gtk_file_chooser_set_create_folders(chooser, FALSE);
    // Without a folder the GTK chooser opens on its Recent list, where Select stays
    // insensitive: neither the button nor Return on a typed folder path could pick anything.
    gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
  } else {
    for (const TFileDialogType& type : options.FileTypes) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, type.DisplayName.c_str());
      gtk_file_filter_add_pattern(filter, CaseInsensitiveGlob(type.Mask).c_str());
      gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
    SetFileName(chooser, kind, options.FileName);
    // As for folders: on the Recent list a typed path and Return pick nothing until the
    // chooser has caught up with it.
    if (TakeString(gtk_file_chooser_get_current_folder(chooser)).empty())
      gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
  }
  if (kind == TFileDialogKind::Save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, options.OverwritePrompt);
  }
  // The handler gets the TModalRun base pointer that OnResponse works on, and the id is kept to
  // disconnect it before destruction.
  const gulong handler =
      g_signal_connect(run->Dialog, "response", G_CALLBACK(TModalRun::OnResponse<GtkNativeDialog>),
                       static_cast<TModalRun*>(run.get()));

  // Set before showing, so a second Run() on this object throws while this one waits.
  FCurrent = run;
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(run->Dialog));
  run->Wait();

  std::optional<std::string> chosen;
  if (!run->Abandoned) {
    // When abandoned, FCurrent is not touched, since the object that held it is gone.
    FCurrent.reset();
    if (run->Response == GTK_RESPONSE_ACCEPT) {
      // A null filename becomes empty and yields no result rather than an empty path.
      std::string path = TakeString(gtk_file_chooser_get_filename(chooser));
      if (!path.empty()) chosen = std::move(path);
    }
  }
  abandoned = run->Abandoned;
  // Disconnecting first keeps the destroy from calling back into the run, and the final unref
  // drops the reference from gtk_file_chooser_native_new.
  g_signal_handler_disconnect(run->Dialog, handler);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(run->Dialog));
  g_object_unref(run->Dialog);
  return chosen;
}

}  // namespace kru
