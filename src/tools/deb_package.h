#pragma once
// `kestrune package EXE -o DIR`: a Debian package of one packed application, so that an end
// user installs it with the system's package manager and needs no Kestrune:
//   /usr/lib/PACKAGE/<file name>                 the executable
//   /usr/bin/<file name>                         a link to it, when the name suits a command
//   /usr/share/applications/ID.desktop           the menu entry ("Open with" included)
//   /usr/share/icons/hicolor/.../apps/ID.(png|svg)
// PACKAGE is App/ID in small letters with "_" as "-".

#include <string>
#include <string_view>
#include <vector>

namespace kru {

// The system packages a packed application needs on Debian and its derivatives: the engine
// (WebKitGTK 4.1), GTK 3, and the libraries of the runtime those do not bring.
inline constexpr std::string_view kDebDepends =
    "libwebkit2gtk-4.1-0, libgtk-3-0, libsqlite3-0";

// `args` begins with "package". Returns the exit code; failures are thrown as
// std::runtime_error.
int RunPackageCommand(const std::vector<std::string>& args);

// The Debian package name for App/ID `id`; empty when `id` cannot make one.
std::string DebPackageName(std::string_view id);

}  // namespace kru
