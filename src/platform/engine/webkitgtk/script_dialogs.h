// alert, confirm and prompt of a page as native message dialogs, modal to the window.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace kru::engine {

// The title of a dialog that a document at `uri` opens: the application's own documents
// speak as the application; any other names its origin, so it cannot pose as the application.
std::string ScriptDialogTitle(std::string_view uri, std::string_view appName);

// Shows alert, confirm or prompt and answers the engine with the person's choice; false for
// the kinds it leaves to the engine (leaving the page).
bool RunScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog);

}  // namespace kru::engine
