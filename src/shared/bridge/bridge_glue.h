#pragma once
// Connects the bridge module to the runtime's real main window and browser.

#include <memory>

#include "shared/bridge/browser_external_module.h"

namespace kru {

class TCustomForm;
class TBrowserForm;
class TCustomEdgeBrowser;
class ICoreWebView2WebMessageReceivedEventArgs;
template <class I>
class TEdgeEventArgs;

// The real window and browser, from which each function group's host file
// makes the services the group needs.
struct TBridgeHostForms {
  TCustomForm& MainForm;
  TBrowserForm& BrowserForm;
};

// Provides the services of every group that has a host file (the list is
// made by the build).
void ProvideBridgeHosts(TBrowserExternalModule& module, const TBridgeHostForms& forms);

// The main window as the window functions see it.
std::unique_ptr<IBridgeMainWindow> MakeBridgeMainWindow(TCustomForm& form);
// The browser form's browser control as the module sees it: replies, event
// scripts and focus.
std::unique_ptr<IBridgeBrowser> MakeBridgeBrowser(TBrowserForm& browserForm);

// The handler for the browser control's OnWebMessageReceived: reads the
// sending document's URL and the message from the engine and runs the
// dispatcher.
void EdgeBrowserWebMessageReceived(TBrowserExternalModule& module, TCustomEdgeBrowser& sender,
                                   TEdgeEventArgs<ICoreWebView2WebMessageReceivedEventArgs>& args);

// MainForm and BrowserForm of the module become adapters over the two
// (owned by the module), the groups get their services, and the browser
// control's web messages go to the module. Both forms must outlive the module; free the module
// first.
void ConnectBrowserExternalModule(TBrowserExternalModule& module, TCustomForm& mainForm,
                                  TBrowserForm& browserForm);

}  // namespace kru
