#pragma once
// The user's standard folders as this desktop names them. Every path ends with the system's
// separator ("/"; "\\" on Windows, whose known folders of the user's profile stand in for
// the XDG folders, %APPDATA% for the configuration and %LOCALAPPDATA% for the data).

#include <string>

namespace kru {

// $TMPDIR when set, else /tmp.
std::string UserTempDirPath();
// The XDG documents folder (~/.config/user-dirs.dirs), else ~/Documents.
std::string UserDocumentsDirPath();
// The XDG desktop folder, else ~/Desktop.
std::string UserDesktopDirPath();
// The XDG downloads folder, else ~/Downloads; never the home folder itself.
std::string UserDownloadsDirPath();
// $XDG_CONFIG_HOME when it is absolute, else ~/.config: where programs keep the user's
// roaming settings.
std::string UserConfigDirPath();
// $XDG_DATA_HOME when it is absolute, else ~/.local/share/: where programs keep the user's
// data on this machine.
std::string UserLocalDataDirPath();
// The folder of the running executable (from /proc/self/exe); "/" when it cannot be read.
std::string ExecutableDirPath();

}  // namespace kru
