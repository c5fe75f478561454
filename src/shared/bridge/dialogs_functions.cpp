// Dialog functions: dialogs.openFile, dialogs.saveFile, dialogs.selFolder, dialogs.message,
// dialogs.confirm.

#include "shared/bridge/dialogs_functions.h"

#include "shared/bridge/bridge_function_group.h"
#include "shared/settings/mem_ini_file.h"
#include "shared/strings/str_utils.h"

namespace kru {

namespace {

// Each function reads its arguments from the request JSON, calls a service the module provides
// (file dialogs or message boxes) and replies once the dialog closes. A dialog or box left open
// when the module goes sends no reply at all.
class TDialogsFunctions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TDialogsFunctions;
    // Each row gives the number the page calls by, the JavaScript name, two flags and the member
    // run for the call.
    static constexpr TBridgeFunction kRows[] = {
        {20001, "dialogs.openFile", true, false, RunFunction<&G::OpenFile>},
        {20002, "dialogs.saveFile", true, false, RunFunction<&G::SaveFile>},
        {20003, "dialogs.selFolder", true, false, RunFunction<&G::SelFolder>},
        {20004, "dialogs.message", true, false, RunFunction<&G::Message>},
        {20005, "dialogs.confirm", true, false, RunFunction<&G::Confirm>},
    };
    return {"dialogs", kRows};
  }

 private:
  void OpenFile(const std::string& uuid, const TBridgeJson& data) {
    ShowFileDialog(uuid, data, TBridgeDialogKind::OpenFile, "Open file");
  }
  void SaveFile(const std::string& uuid, const TBridgeJson& data) {
    ShowFileDialog(uuid, data, TBridgeDialogKind::SaveFile, "Save file");
  }
  void SelFolder(const std::string& uuid, const TBridgeJson& data);
  void Message(const std::string& uuid, const TBridgeJson& data);
  void Confirm(const std::string& uuid, const TBridgeJson& data) {
    ShowMessageBox(uuid, data, TBridgeMessageKind::Confirm);
  }

  void ShowMessageBox(const std::string& uuid, const TBridgeJson& data, TBridgeMessageKind kind);

  void ShowFileDialog(const std::string& uuid, const TBridgeJson& data, TBridgeDialogKind kind,
                      const char* defaultTitle);
  // Replies with the answer; after an abandoned dialog the module may be gone, so nothing is
  // sent.
  void Answer(const std::string& uuid, const TBridgeDialogAnswer& answer, bool folder);

  IBridgeFileDialogs& Dialogs() const {
    return RequireService<IBridgeFileDialogs>("The system dialogs are not available");
  }
  IBridgeMessageBoxes& MessageBoxes() const {
    return RequireService<IBridgeMessageBoxes>("The message boxes are not available");
  }
};

// "Name|mask;Name|mask": an item that does not split into exactly two parts is skipped.
std::vector<TBridgeFileType> ParseFileTypes(const std::string& fileTypes) {
  // Items split on ';' first, so a mask cannot hold ';': "Text|*.txt;Bad;All|*.*" gives two types,
  // and "Bad" is skipped.
  std::vector<TBridgeFileType> types;
  for (const std::string& item : TStrUtils::ExplodeStrings(";", fileTypes)) {
    const TArrayStrings parts = TStrUtils::ExplodeStrings("|", item);
    if (parts.size() == 2) types.push_back({parts[0], parts[1]});
  }
  return types;
}

void TDialogsFunctions::ShowFileDialog(const std::string& uuid, const TBridgeJson& data,
                                       TBridgeDialogKind kind, const char* defaultTitle) {
  TBridgeDialogRequest request;
  request.FileName = GetStringArg(data, "fileName");
  request.Title = GetStringArg(data, "title", defaultTitle);
  request.FileTypes = ParseFileTypes(GetStringArg(data, "fileTypes"));
  // Only a save dialog reads overwritePrompt; the other kinds keep it false.
  if (kind == TBridgeDialogKind::SaveFile) {
    request.OverwritePrompt = GetBooleanArg(data, "overwritePrompt", false);
  }
  // Show blocks until the dialog is closed; the answer then decides whether and what to reply.
  Answer(uuid, Dialogs().Show(kind, request), false);
}

void TDialogsFunctions::SelFolder(const std::string& uuid, const TBridgeJson& data) {
  TBridgeDialogRequest request;
  // A folder dialog reads only the title; fileName and fileTypes are ignored.
  request.Title = GetStringArg(data, "title", "Select folder");
  Answer(uuid, Dialogs().Show(TBridgeDialogKind::SelectFolder, request), true);
}

void TDialogsFunctions::Message(const std::string& uuid, const TBridgeJson& data) {
  std::string kind = GetStringArg(data, "kind", "info");
  // ASCII-only lower case, so "Warning" and "WARNING" both select the warning box.
  for (char& c : kind) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  if (kind == "info") {
    ShowMessageBox(uuid, data, TBridgeMessageKind::Info);
  } else if (kind == "warning") {
    ShowMessageBox(uuid, data, TBridgeMessageKind::Warning);
  } else if (kind == "error") {
    ShowMessageBox(uuid, data, TBridgeMessageKind::Error);
  } else {
    // The kind is echoed back after lower-casing, inside a JSON string.
    SendFailureReply(uuid, TStrUtils::StringToJsonString("Unknown kind \"" + kind +
                                                         "\": use info, warning or error"));
  }
}

// Without a title the box is titled with the application's name, as the page's own alert
// and confirm are.
void TDialogsFunctions::ShowMessageBox(const std::string& uuid, const TBridgeJson& data,
                                       TBridgeMessageKind kind) {
  const std::string text = GetStringArg(data, "text");
  std::string title = GetStringArg(data, "title");
  // The fallback needs the project settings; without them the title stays empty.
  if (title.empty() && Module().ProjectINI() != nullptr) {
    title = Module().ProjectINI()->ReadString("App", "Name", "");
  }
  const TBridgeMessageAnswer answer = MessageBoxes().Show(kind, text, title);
  // After abandonment the module may be gone, so nothing is sent.
  if (answer.Abandoned) return;
  // Info, warning and error always answer true; confirm answers whether OK was pressed.
  SendSuccessReply(uuid,
                   kind != TBridgeMessageKind::Confirm || answer.Confirmed ? "true" : "false");
}

void TDialogsFunctions::Answer(const std::string& uuid, const TBridgeDialogAnswer& answer,
                               bool folder) {
  if (answer.Abandoned) return;
  if (!answer.Path) {
    // Cancelling still succeeds, with an empty JSON string as the result.
    SendSuccessReply(uuid, "\"\"");
    return;
  }
  std::string path = *answer.Path;
  // Folder paths always end in '/': "/home/docs" is sent as "/home/docs/".
  if (folder && (path.empty() || path.back() != '/')) path += '/';
  SendSuccessReply(uuid, TStrUtils::StringToJsonString(path));
}

}  // namespace

// Gives the group's name and table of rows to whoever registers the dialog functions.
TBridgeGroup DialogsFunctionGroup() {
  return TDialogsFunctions::Group();
}

}  // namespace kru
