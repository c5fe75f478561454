#pragma once
// Where the page's downloads go, as App/Downloads says: "ask" (the default) shows a save
// dialog titled with the application's name, "folder" saves into the user's downloads
// folder under a name no file has yet, "never" refuses every download. The engine has
// already refused those the user did not ask for.

#include <string>

#include "platform/ui/native_handle.h"

namespace kru {

class TCustomEdgeBrowser;
class TMemIniFile;

// The three values of App/Downloads; anything else reads as "ask".
enum class TDownloadMode { Ask, Folder, Never };
TDownloadMode DownloadModeSetting(const TMemIniFile& settings);

// A name in `folder` (ending with "/") for `suggested` that no file has: "name.ext", then
// "name (1).ext", "name (2).ext", ...
std::string FreeFileName(const std::string& folder, const std::string& suggested);

// Answers the browser's downloads for the window `owner`, until the browser goes.
void HandleDownloads(TCustomEdgeBrowser& browser, TNativeWindow owner, const std::string& appName,
                     TDownloadMode mode);

}  // namespace kru
