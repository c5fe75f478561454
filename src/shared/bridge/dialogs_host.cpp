// The dialog functions' services over the platform's file chooser and message boxes, owned by the
// main window.

#include <memory>

#include "platform/ui/file_dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/message_box.h"
#include "shared/bridge/bridge_glue.h"
#include "shared/bridge/dialogs_functions.h"

namespace kru {

namespace {

class TNativeBridgeFileDialogs : public IBridgeFileDialogs {
 public:
  explicit TNativeBridgeFileDialogs(TNativeWindow owner) : FDialog(owner) {}

  TBridgeDialogAnswer Show(TBridgeDialogKind kind, const TBridgeDialogRequest& request) override {
    TFileDialogOptions options;
    options.Title = request.Title;
    options.FileName = request.FileName;
    options.OverwritePrompt = request.OverwritePrompt;
    for (const TBridgeFileType& type : request.FileTypes) {
      options.FileTypes.push_back({type.DisplayName, type.Mask});
    }
    const TFileDialogKind dialogKind = kind == TBridgeDialogKind::OpenFile ? TFileDialogKind::Open
                                       : kind == TBridgeDialogKind::SaveFile
                                           ? TFileDialogKind::Save
                                           : TFileDialogKind::SelectFolder;
    TBridgeDialogAnswer answer;
    // When the module (and this object with it) goes away while the dialog is open, Run()
    // returns without touching it; so must this.
    answer.Path = FDialog.Run(dialogKind, options, answer.Abandoned);
    return answer;
  }

 private:
  TFileDialog FDialog;
};

class TNativeBridgeMessageBoxes : public IBridgeMessageBoxes {
 public:
  explicit TNativeBridgeMessageBoxes(TNativeWindow owner) : FBox(owner) {}

  TBridgeMessageAnswer Show(TBridgeMessageKind kind, const std::string& text,
                            const std::string& title) override {
    TMessageBoxOptions options;
    options.Text = text;
    options.Title = title;
    options.Ask = kind == TBridgeMessageKind::Confirm;
    options.Kind = kind == TBridgeMessageKind::Warning ? TMessageBoxKind::Warning
                   : kind == TBridgeMessageKind::Error ? TMessageBoxKind::Error
                   : options.Ask                       ? TMessageBoxKind::Question
                                                       : TMessageBoxKind::Info;
    TBridgeMessageAnswer answer;
    // As with the file dialogs: when this object goes while a box is open, Run() returns
    // without touching it.
    answer.Confirmed = FBox.Run(options, answer.Abandoned);
    return answer;
  }

 private:
  TMessageBox FBox;
};

}  // namespace

void ProvideDialogsHost(TBrowserExternalModule& module, const TBridgeHostForms& forms) {
  module.Provide<IBridgeFileDialogs>(
      std::make_unique<TNativeBridgeFileDialogs>(forms.MainForm.Handle()));
  module.Provide<IBridgeMessageBoxes>(
      std::make_unique<TNativeBridgeMessageBoxes>(forms.MainForm.Handle()));
}

}  // namespace kru
