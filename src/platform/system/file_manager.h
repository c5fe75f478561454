#pragma once
// Showing a file in the desktop's file manager.

#include <string>

namespace kru {

// Asks the file manager (org.freedesktop.FileManager1.ShowItems on the session bus) to open the
// folder that holds `path` with the item selected; when no file manager offers that, opens the
// containing folder with the default handler for folders. False with the error's text when the
// path does not exist or nothing could be opened.
bool ShowInFileManager(const std::string& path, std::string& error);

}  // namespace kru
