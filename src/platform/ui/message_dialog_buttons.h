#pragma once
// The buttons of the message dialog in their fixed creation order, with their standard
// captions ("&" before a mnemonic) and modal results; the same on every system.

#include "platform/ui/form.h"
#include "platform/ui/message_dialog.h"

namespace kru {

struct TMsgDlgButtonInfo {
  TMsgDlgBtn Button;
  const char* Caption;
  int Result;
};

inline constexpr TMsgDlgButtonInfo kMsgDlgButtons[] = {
    {TMsgDlgBtn::mbYes, "&Yes", mrYes},
    {TMsgDlgBtn::mbNo, "&No", mrNo},
    {TMsgDlgBtn::mbOK, "OK", mrOk},
    {TMsgDlgBtn::mbCancel, "Cancel", mrCancel},
    {TMsgDlgBtn::mbAbort, "&Abort", mrAbort},
    {TMsgDlgBtn::mbRetry, "&Retry", mrRetry},
    {TMsgDlgBtn::mbIgnore, "&Ignore", mrIgnore},
    {TMsgDlgBtn::mbAll, "&All", mrAll},
    {TMsgDlgBtn::mbNoToAll, "N&o to All", mrNoToAll},
    {TMsgDlgBtn::mbYesToAll, "Yes to &All", mrYesToAll},
    {TMsgDlgBtn::mbHelp, "&Help", mrHelp},
    {TMsgDlgBtn::mbClose, "&Close", mrClose},
};

}  // namespace kru
