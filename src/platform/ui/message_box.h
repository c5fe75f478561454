#pragma once
// A message box of the page: a native dialog modal to an owner window, in the active style,
// telling something (one OK button) or asking (OK and Cancel).

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/native_handle.h"

namespace kru {

enum class TMessageBoxKind { Info, Warning, Error, Question };

struct TMessageBoxOptions {
  // Empty: the application's name.
  std::string Title;
  std::string Text;
  TMessageBoxKind Kind = TMessageBoxKind::Info;
  // OK and Cancel instead of OK alone.
  bool Ask = false;
};

// Run() shows a box and runs the main loop until it is closed; it answers true for OK (also
// Return, the default) and false for Cancel, Escape or the title bar's close button. Boxes may
// open while another waits; each returns when it is closed. Destroying the object while Run()
// waits (the owner went away) closes its boxes; Run() then sets `abandoned` and returns false
// without touching the destroyed object.
class TMessageBox {
 public:
  explicit TMessageBox(TNativeWindow owner);
  ~TMessageBox();
  TMessageBox(const TMessageBox&) = delete;
  TMessageBox& operator=(const TMessageBox&) = delete;

  bool Run(const TMessageBoxOptions& options, bool& abandoned);

  struct TRun;

 private:
  TNativeWindow FOwner;
  std::vector<std::shared_ptr<TRun>> FOpen;
};

}  // namespace kru
