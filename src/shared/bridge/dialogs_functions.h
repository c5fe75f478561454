#pragma once
// The services the dialog functions need: the system's file chooser and message boxes, modal
// to the main window.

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

enum class TBridgeMessageKind { Info, Warning, Error, Confirm };

struct TBridgeMessageAnswer {
  // OK was pressed (Return); false for Cancel, Escape or closing the box.
  bool Confirmed = false;
  // The module went away while the box was open: nothing may touch it.
  bool Abandoned = false;
};

class IBridgeMessageBoxes {
 public:
  virtual ~IBridgeMessageBoxes() = default;
  // Shows the box titled `title` and returns when it is closed; Confirm asks with OK and
  // Cancel, the others tell with OK alone.
  virtual TBridgeMessageAnswer Show(TBridgeMessageKind kind, const std::string& text,
                                    const std::string& title) = 0;
};

}  // namespace kru
