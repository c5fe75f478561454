#pragma once
// Showing a file in the desktop's file manager.

#include <string>

namespace kru {

// Asks the file manager (org.freedesktop.FileManager1.ShowItems on the session bus) to open the
// folder that holds `path` with the item selected; when no file manager offers that, opens the
// containing folder with the default handler for folders. A path that does not exist shows the
// nearest existing folder above it. False with the error's text when nothing could be opened.
bool ShowInFileManager(const std::string& path, std::string& error);

}  // namespace kru
