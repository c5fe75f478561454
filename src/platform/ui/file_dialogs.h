#pragma once
// The system's file chooser (the desktop portal where one runs, the GTK dialog otherwise),
// modal to an owner window.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/native_handle.h"

namespace kru {

struct TFileDialogType {
  std::string DisplayName;
  // "*", "?" and bracket sets, matched without regard to case; "*.*" matches every name.
  std::string Mask;
};

struct TFileDialogOptions {
  std::string Title;
  std::string FileName;
  std::vector<TFileDialogType> FileTypes;
  bool OverwritePrompt = false;
};

enum class TFileDialogKind { Open, Save, SelectFolder };

// One dialog at a time per object. Run() shows it and runs the main loop until the person
// answers; it answers the chosen path, or nothing when the dialog was cancelled. Destroying the
// object while Run() waits (the owner went away) closes the dialog; Run() then returns nothing
// and `abandoned` is set, without touching the destroyed object.
class TFileDialog {
 public:
  explicit TFileDialog(TNativeWindow owner);
  ~TFileDialog();
  TFileDialog(const TFileDialog&) = delete;
  TFileDialog& operator=(const TFileDialog&) = delete;

  // Throws std::runtime_error while another dialog of this object is open.
  std::optional<std::string> Run(TFileDialogKind kind, const TFileDialogOptions& options,
                                 bool& abandoned);

  struct TRun;

 private:
  TNativeWindow FOwner;
  std::shared_ptr<TRun> FCurrent;
};

// A mask as GTK's file filter reads it: letters as bracket pairs of both cases, "*.*" as "*".
std::string CaseInsensitiveGlob(const std::string& mask);

}  // namespace kru
