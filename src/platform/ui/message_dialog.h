#pragma once
// The standard message dialog: the type's icon, one button per member of the set in a
// fixed order, button captions that may be replaced, and the classic modal results.

#include <string>
#include <vector>

namespace kru {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose
};
using TMsgDlgButtons = std::vector<TMsgDlgBtn>;  // order does not matter

// Modal results of the buttons.
constexpr int mrYes = 6, mrNo = 7, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrAll = 12,
              mrNoToAll = 13, mrYesToAll = 14, mrClose = 8, mrHelp = 9;

// Shows the dialog modally and returns the result of the pressed button; closing the
// dialog from its title bar gives Cancel (2). The j-th created button takes captions[j]
// while j is a valid index; later buttons keep their standard captions.
int ShowCustomMessageDialog(const std::string& msg, TMsgDlgType dlgType,
                            const TMsgDlgButtons& buttons, const std::vector<std::string>& captions,
                            const std::string& caption);

// A modal notice with one OK button, centred and above other windows. Without a display
// it shows nothing and returns at once.
void ShowNotice(const std::string& message);

}  // namespace kru
