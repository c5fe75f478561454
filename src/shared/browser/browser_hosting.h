#pragma once
// How the main window hosts the browser form: the form filling a container,
// its properties taken from the settings and the start-up values, the
// application's extra script from the archive, and the start page.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/native_handle.h"
#include "shared/browser/browser_form.h"

namespace kru {

class TMemIniFile;
class TZipArchive;

// The first page: the URL given as second argument when the command line has
// exactly two arguments and the first is appID (compared exactly), else
// "file:///" followed by the start page name. `arguments` excludes the program.
std::string StartPageURLFor(const std::vector<std::string>& arguments, const std::string& appID,
                            const std::string& appIndexHtml);

// Creates the browser form inside `clientArea`, filling it, set up for the
// runtime: archive (may be null), application folder and identifier, App/AllowDebug,
// App/AllowZoom, App/AllowContextMenu, the "kru-webviewjs" entry and the start
// page. The caller wires the browser's OnWebMessageReceived and
// OnDocumentTitleChanged before returning to the main loop; the page opens
// once the web view exists.
std::unique_ptr<TBrowserForm> HostBrowserForm(TNativeWidget clientArea, const TZipArchive* exeZip,
                                              const TMemIniFile& projectINI,
                                              const std::string& appDirName,
                                              const std::string& appID,
                                              const std::string& appIndexHtml,
                                              const std::vector<std::string>& arguments);

}  // namespace kru
