// Dialog functions: dialogs.openFile, dialogs.saveFile, dialogs.selFolder.

#include "shared/bridge/dialogs_functions.h"

#include "shared/bridge/bridge_function_group.h"
#include "shared/strings/str_utils.h"

namespace kru {

namespace {

class TDialogsFunctions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TDialogsFunctions;
    static constexpr TBridgeFunction kRows[] = {
        {20001, "dialogs.openFile", true, false, RunFunction<&G::OpenFile>},
        {20002, "dialogs.saveFile", true, false, RunFunction<&G::SaveFile>},
        {20003, "dialogs.selFolder", true, false, RunFunction<&G::SelFolder>},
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

  void ShowFileDialog(const std::string& uuid, const TBridgeJson& data, TBridgeDialogKind kind,
                      const char* defaultTitle);
  // Replies with the answer; after an abandoned dialog the module may be gone, so nothing is
  // sent.
  void Answer(const std::string& uuid, const TBridgeDialogAnswer& answer, bool folder);

  IBridgeFileDialogs& Dialogs() const {
    return RequireService<IBridgeFileDialogs>("The system dialogs are not available");
  }
};

// "Name|mask;Name|mask": an item that does not split into exactly two parts is skipped.
std::vector<TBridgeFileType> ParseFileTypes(const std::string& fileTypes) {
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
  if (kind == TBridgeDialogKind::SaveFile) {
    request.OverwritePrompt = GetBooleanArg(data, "overwritePrompt", false);
  }
  Answer(uuid, Dialogs().Show(kind, request), false);
}

void TDialogsFunctions::SelFolder(const std::string& uuid, const TBridgeJson& data) {
  TBridgeDialogRequest request;
  request.Title = GetStringArg(data, "title", "Select folder");
  Answer(uuid, Dialogs().Show(TBridgeDialogKind::SelectFolder, request), true);
}

void TDialogsFunctions::Answer(const std::string& uuid, const TBridgeDialogAnswer& answer,
                               bool folder) {
  if (answer.Abandoned) return;
  if (!answer.Path) {
    SendSuccessReply(uuid, "\"\"");
    return;
  }
  std::string path = *answer.Path;
  if (folder && (path.empty() || path.back() != '/')) path += '/';
  SendSuccessReply(uuid, TStrUtils::StringToJsonString(path));
}

}  // namespace

TBridgeGroup DialogsFunctionGroup() {
  return TDialogsFunctions::Group();
}

}  // namespace kru
