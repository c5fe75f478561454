#pragma once
// `kestrune install EXE` and `kestrune uninstall ID`: a packed application in the user's
// desktop menu. Everything goes under the user's XDG data folder ($XDG_DATA_HOME, else
// ~/.local/share):
//   kestrune/apps/ID/<file name>            the executable (its folder is the application's own)
//   applications/ID.desktop                 the menu entry
//   icons/hicolor/NxN/apps/ID.png           the archive's icon, or
//   icons/hicolor/scalable/apps/ID.svg      Kestrune's default icon

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/desktop_entry.h"

namespace kru {

class TZipArchive;

// `args` is the command line after the program name, beginning with "install" or
// "uninstall". Returns the exit code; failures are thrown as std::runtime_error.
int RunDesktopCommand(const std::vector<std::string>& args);

// True when `id` can name the installed files: letters, digits, ".", "_" and "-", not
// beginning with "." and at most 200 characters.
bool IsInstallableId(std::string_view id);

// The user's XDG data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share.
std::filesystem::path UserDataFolder();

struct TAppIcon {
  std::string Bytes;
  std::string Extension;  // "png" or "svg"
  int Size = 0;           // edge in pixels; 0 for a scalable image
};

// The application's own icon from its archive, when it carries one in a form the icon theme
// takes (PNG).
std::optional<TAppIcon> ArchiveIcon(const TZipArchive& zip);

// What installing needs to know of a packed application.
struct TPackedApp {
  std::string Id;
  std::string Name;
  std::optional<TAppIcon> Icon;
  TDesktopEntry Entry;
};

// Reads the archive behind the executable `exePath`; throws std::runtime_error when it is
// none or has no App/ID or App/Name.
TPackedApp ReadPackedApp(const std::filesystem::path& exePath);
// The archive's icon, else Kestrune's default one.
TAppIcon AppIconOrDefault(const TPackedApp& app);
// Where the icon lies in the hicolor theme: "48x48/apps/ID.png", "scalable/apps/ID.svg".
std::filesystem::path HicolorIconPath(const std::string& id, const TAppIcon& icon);
// Says on standard error what of App/Categories and App/MimeTypes was left out.
void WarnAboutDesktopEntry(const TPackedApp& app);

}  // namespace kru
