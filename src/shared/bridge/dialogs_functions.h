#pragma once
// The service the dialog functions need: the system's file chooser, modal to the main window.

#include <optional>
#include <string>
#include <vector>

namespace kru {

enum class TBridgeDialogKind { OpenFile, SaveFile, SelectFolder };

struct TBridgeFileType {
  std::string DisplayName;
  std::string Mask;
};

struct TBridgeDialogRequest {
  std::string Title;
  std::string FileName;
  std::vector<TBridgeFileType> FileTypes;
  bool OverwritePrompt = false;
};

struct TBridgeDialogAnswer {
  // The chosen file or folder; nothing when the person cancelled.
  std::optional<std::string> Path;
  // The module went away while the dialog was open: nothing may touch it.
  bool Abandoned = false;
};

class IBridgeFileDialogs {
 public:
  virtual ~IBridgeFileDialogs() = default;
  // Shows the dialog and returns when it is closed.
  virtual TBridgeDialogAnswer Show(TBridgeDialogKind kind, const TBridgeDialogRequest& request) = 0;
};

}  // namespace kru
