/*
 * Installs a packed application for the current user and removes it again. ReadPackedApp opens the
 * archive appended to the executable and reads kru.ini and the icon from it. Install copies the
 * executable into the application's folder under the user data folder, puts one icon into the
 * hicolor theme and writes the desktop entry, each through WriteReplacing, and then rebuilds the
 * MIME cache. Uninstall finds the same files by identifier and removes them, keeping the folder
 * when the application wrote files into it. The data folder follows XDG_DATA_HOME, else
 * ~/.local/share.
 */
#include "tools/install_desktop.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "platform/system/temp_files.h"
#include "shared/archive/calculations.h"
#include "shared/archive/exe_utils.h"
#include "shared/archive/zip_archive.h"
#include "shared/exe_resources/app_icon.h"
#include "shared/settings/mem_ini_file.h"
#include "tools/appended_archive.h"
#include "tools/printable_text.h"

namespace kru {

namespace fs = std::filesystem;

namespace {

// Shown for applications that bring no icon of their own: a window with a page in it.
constexpr std::string_view kDefaultIconSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
<rect x="4" y="8" width="56" height="48" rx="6" fill="#2d6cdf"/>
<rect x="8" y="18" width="48" height="34" rx="2" fill="#ffffff"/>
<circle cx="11" cy="13" r="2" fill="#ffffff"/><circle cx="17" cy="13" r="2" fill="#ffffff"/>
<rect x="13" y="24" width="26" height="4" rx="2" fill="#2d6cdf"/>
<rect x="13" y="32" width="38" height="3" rx="1.5" fill="#9db8ec"/>
<rect x="13" y="39" width="32" height="3" rx="1.5" fill="#9db8ec"/>
</svg>
)";

// Sizes the hicolor theme has folders for.
constexpr std::array<int, 11> kIconSizes = {16, 22, 24, 32, 48, 64, 96, 128, 192, 256, 512};

// Printed after the error when the argument count or form is wrong.
const char* const kUsage =
    "Usage:\n"
    "  kestrune install EXE\n"
    "  kestrune uninstall ID\n";

}  // namespace

TPackedApp ReadPackedApp(const fs::path& exePath) {
  // A negative size is taken as no file; a folder is refused too.
  if (TExeUtils::GetFileSizeOf(exePath) < 0 || fs::is_directory(exePath))
    throw std::runtime_error("No such file: \"" + exePath.string() + "\".");
  TExeUtils exe(exePath);
  RequireAppendedArchive(exe);
  TZipArchive zip;
  // The archive is read with ArchivePassword before kru.ini is taken from it.
  zip.SetPassword(ArchivePassword());
  ReadAppendedArchive(exe, zip);
  std::string iniText;
  zip.ExtractToStream("kru.ini", iniText);
  TMemIniFile ini;
  ini.SetStrings(LoadTextLines(iniText));
  TPackedApp app{ini.ReadString("App", "ID", ""), ini.ReadString("App", "Name", ""),
                 ArchiveIcon(zip), ReadDesktopEntry(ini)};
  // Both keys are needed: ID names every installed file and Name is shown to the user.
  if (app.Id.empty() || app.Name.empty())
    throw std::runtime_error("\"" + exePath.string() + "\" has no App/ID or App/Name.");
  return app;
}

TAppIcon AppIconOrDefault(const TPackedApp& app) {
  // An application without an icon gets the SVG with Size 0, which HicolorIconPath puts in
  // "scalable".
  return app.Icon.value_or(TAppIcon{std::string(kDefaultIconSvg), "svg", 0});
}

fs::path HicolorIconPath(const std::string& id, const TAppIcon& icon) {
  // Example: a 48 px PNG goes to "48x48/apps/ID.png" and the default SVG to
  // "scalable/apps/ID.svg".
  const std::string sizeFolder =
      icon.Size == 0 ? "scalable" : std::to_string(icon.Size) + "x" + std::to_string(icon.Size);
  return fs::path(sizeFolder) / "apps" / (id + "." + icon.Extension);
}

void WarnAboutDesktopEntry(const TPackedApp& app) {
  for (const std::string& warning : app.Entry.Warnings) {
    std::cerr << "kestrune: warning: " << PrintableText(warning) << '\n';
  }
}

namespace {

std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
  // Reads four bytes, most significant first.
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

int NearestIconSize(std::uint32_t edge) {
  // Ties keep the smaller size because only a strictly smaller distance wins: an edge of 40 is 8
  // from both 32 and 48 and gives 32; 1000 gives 512, and 0 gives 16.
  int best = kIconSizes.front();
  for (int size : kIconSizes) {
    const auto distance = [&](int s) {
      return std::abs(static_cast<long>(s) - static_cast<long>(edge));
    };
    if (distance(size) < distance(best)) best = size;
  }
  return best;
}

// Writes `bytes` to `target` through a temporary file beside it, so that an earlier copy is
// replaced whole or not at all.
void WriteReplacing(const fs::path& target, std::string_view bytes, fs::perms perms) {
  fs::create_directories(target.parent_path());
  // The temporary file lies in the target's folder, so the rename stays on one file system and
  // replaces any earlier file in one step.
  const fs::path temp = CreateTempFileBeside(target, "");
  try {
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.close();
      if (!out) throw std::runtime_error("Cannot write \"" + temp.string() + "\".");
    }
    // The mode is set explicitly rather than left to the process umask.
    fs::permissions(temp, perms, fs::perm_options::replace);
    fs::rename(temp, target);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    ForgetTempFile(temp);
    throw;
  }
  ForgetTempFile(temp);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A failed open or read throws; reaching the end of the file is no failure.
  if (!in && !in.eof()) throw std::runtime_error("Cannot read \"" + path.string() + "\".");
  return bytes;
}

// GIO and the file managers find the types an entry opens through the folder's cache
// (mimeinfo.cache), not through the entries themselves: "Open with" needs it made anew. Without
// desktop-file-utils there is no cache to keep.
void RefreshTypeCache(const fs::path& applications) {
  std::error_code ec;
  // A missing or unreadable folder means there is nothing to refresh.
  if (!fs::is_directory(applications, ec)) return;
  const std::string folder = applications.string();
  const char* argv[] = {"update-desktop-database", "-q", folder.c_str(), nullptr};
  gint status = 0;
  // The result and exit status are not used: a missing update-desktop-database or a failed run
  // leaves the install as it is.
  g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
               static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                        G_SPAWN_STDERR_TO_DEV_NULL),
               nullptr, nullptr, nullptr, nullptr, &status, nullptr);
}

fs::path AppFolder(const std::string& id) {
  return UserDataFolder() / "kestrune" / "apps" / id;
}
fs::path DesktopFile(const std::string& id) {
  return UserDataFolder() / "applications" / (id + ".desktop");
}
fs::path IconsFolder() {
  return UserDataFolder() / "icons" / "hicolor";
}

// The packed executables of `id` in its folder. The folder is also the application's own, where
// its pages may have written files; those are no executables of it and stay.
std::vector<fs::path> InstalledExecutables(const std::string& id) {
  std::vector<fs::path> executables;
  std::error_code ec;
  // A missing folder sets ec and yields no entries.
  for (const auto& item : fs::directory_iterator(AppFolder(id), ec)) {
    // Links are skipped, so no file outside the folder is read or removed as the application's.
    if (!item.is_regular_file(ec) || item.is_symlink(ec)) continue;
    try {
      // Only files whose appended archive names this ID count; any file whose read throws is
      // passed over.
      if (ReadPackedApp(item.path()).Id == id) executables.push_back(item.path());
    } catch (const std::exception&) {
      // not one of ours
    }
  }
  return executables;
}

// Every icon file of `id` in the hicolor theme, whatever its size.
std::vector<fs::path> InstalledIcons(const std::string& id) {
  std::vector<fs::path> icons;
  std::error_code ec;
  // Each size folder is checked for both extensions, for example "48x48/apps/ID.png" and
  // "scalable/apps/ID.svg".
  for (const auto& sizeDir : fs::directory_iterator(IconsFolder(), ec)) {
    for (const char* extension : {".png", ".svg"}) {
      const fs::path icon = sizeDir.path() / "apps" / (id + extension);
      // symlink_status does not follow links, so only real files are listed.
      if (fs::is_regular_file(fs::symlink_status(icon, ec))) icons.push_back(icon);
    }
  }
  return icons;
}

std::string RequireInstallableId(const std::string& id, const std::string& what) {
  // The check keeps the ID usable as a file and folder name in every path built from it.
  if (!IsInstallableId(id)) {
    throw std::runtime_error(what + " \"" + id +
                             "\" cannot name installed files: use letters, digits, \".\", \"_\" "
                             "and \"-\" (for example com.example.notes).");
  }
  return id;
}

// Desktops look the program of an Exec line up before they expand its field codes, so a
// program whose path holds "%" is never found, however the "%" is escaped: the installed
// copy has "_" in its place.
fs::path InstalledFileName(const fs::path& exePath) {
  std::string name = exePath.filename().string();
  // Example: "my%app" is installed as "my_app".
  std::replace(name.begin(), name.end(), '%', '_');
  return name;
}

int Install(const fs::path& exePath) {
  const TPackedApp app = ReadPackedApp(exePath);
  RequireInstallableId(app.Id, "App/ID");
  const fs::path folder = AppFolder(app.Id);
  // The path is made absolute because the desktop entry's Exec line uses it.
  const fs::path exe = fs::absolute(folder / InstalledFileName(exePath));
  // An earlier install under another file name goes, so that one executable remains.
  std::error_code ec;
  for (const fs::path& old : InstalledExecutables(app.Id)) {
    // A copy with the same file name is not removed here, because WriteReplacing replaces it
    // below; removal errors are ignored.
    if (old.filename() != exe.filename()) fs::remove(old, ec);
  }
  // The executable gets 0755, and the icon and the entry get 0644.
  constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec;
  constexpr fs::perms kReadable = fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read;
  WriteReplacing(exe, ReadAll(exePath), kExecutable);

  // Every earlier icon goes first, so a changed size or format leaves no stale icon in another
  // folder.
  for (const fs::path& old : InstalledIcons(app.Id)) fs::remove(old, ec);
  const TAppIcon icon = AppIconOrDefault(app);
  const fs::path iconPath = IconsFolder() / HicolorIconPath(app.Id, icon);
  WriteReplacing(iconPath, icon.Bytes, kReadable);

  // The warnings are printed before the entry is written; the entry still leaves out the rejected
  // names.
  WarnAboutDesktopEntry(app);
  const fs::path desktop = DesktopFile(app.Id);
  WriteReplacing(desktop, DesktopEntryText(app.Entry, exe), kReadable);
  // Runs after the entry is in place, so its MIME types enter the cache.
  RefreshTypeCache(desktop.parent_path());
  std::cout << "Installed " << PrintableText(app.Name) << ":\n  " << PrintableText(exe.string())
            << "\n  " << PrintableText(desktop.string()) << "\n  "
            << PrintableText(iconPath.string()) << '\n';
  return 0;
}

int Uninstall(const std::string& id) {
  RequireInstallableId(id, "The identifier");
  std::vector<fs::path> removed;
  std::error_code ec;
  for (const fs::path& exe : InstalledExecutables(id)) {
    // Without an error code, a failed removal throws and stops the uninstall.
    fs::remove(exe);
    removed.push_back(exe);
  }
  const fs::path folder = AppFolder(id);
  bool keptFolder = false;
  if (fs::is_directory(fs::symlink_status(folder, ec))) {
    // A folder that cannot be read is taken as not empty and kept.
    keptFolder = !fs::is_empty(folder, ec);
    // The folder itself is not added to the list of removed paths.
    if (!keptFolder) fs::remove(folder, ec);
  }
  const fs::path desktop = DesktopFile(id);
  // symlink_status makes a dangling link named like the entry count as well.
  if (fs::exists(fs::symlink_status(desktop, ec))) {
    fs::remove(desktop);
    removed.push_back(desktop);
    // The cache is refreshed only when an entry was removed.
    RefreshTypeCache(desktop.parent_path());
  }
  for (const fs::path& icon : InstalledIcons(id)) {
    fs::remove(icon);
    removed.push_back(icon);
  }
  // Finding nothing in any of the three places is an error, so a mistyped ID does not pass
  // silently.
  if (removed.empty()) throw std::runtime_error("Nothing is installed for \"" + id + "\".");
  std::cout << "Removed:\n";
  for (const fs::path& path : removed) std::cout << "  " << PrintableText(path.string()) << '\n';
  if (keptFolder) {
    std::cout << "Kept \"" << PrintableText(folder.string())
              << "\": it holds files the application wrote.\n";
  }
  return 0;
}

}  // namespace

bool IsInstallableId(std::string_view id) {
  // The ID must be 1 to 200 characters long; a leading "." is refused, which rules out ".", ".."
  // and hidden names.
  if (id.empty() || id.size() > 200 || id.front() == '.') return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

fs::path UserDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require.
  if (dataHome != nullptr && fs::path(dataHome).is_absolute()) return dataHome;
  const char* home = std::getenv("HOME");
  // Without an absolute HOME there is nowhere to install.
  if (home == nullptr || !fs::path(home).is_absolute())
    throw std::runtime_error("Neither XDG_DATA_HOME nor HOME names a folder to install into.");
  return fs::path(home) / ".local" / "share";
}

std::optional<TAppIcon> ArchiveIcon(const TZipArchive& zip) {
  static constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
  // No icon entry in the archive means no icon, and the caller then uses the default.
  if (zip.FindFile(kAppIconEntryName) < 0) return std::nullopt;
  std::string file;
  zip.ExtractToStream(kAppIconEntryName, file);
  const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
  // The icon theme takes PNG images only: the largest PNG of the icon (an ICO's images that
  // are bitmaps are left out), read by the signature and the IHDR chunk's width and height.
  std::optional<TAppIcon> best;
  for (auto& image : AppIconImages({data, file.size()})) {
    std::string bytes(image.begin(), image.end());
    // The first 24 bytes hold the signature (8), the IHDR length and type (8), and the width and
    // height (8); anything shorter, or not starting with the PNG signature, is skipped.
    if (bytes.size() < 24 || bytes.compare(0, 8, kPngSignature) != 0) continue;
    // The longer side picks the folder, so a 256×128 image counts as 256.
    const int edge = static_cast<int>(std::max(BigEndian32(bytes, 16), BigEndian32(bytes, 20)));
    // An image replaces the kept one only for a strictly larger folder size, so among images
    // mapping to the same size the first wins; Size holds the folder size, not the image's own
    // edge.
    if (best && best->Size >= NearestIconSize(static_cast<std::uint32_t>(edge))) continue;
    best = TAppIcon{std::move(bytes), "png", NearestIconSize(static_cast<std::uint32_t>(edge))};
  }
  return best;
}

int RunDesktopCommand(const std::vector<std::string>& args) {
  // args[0] is the command word; a second word starting with "-", other than a lone "-", counts as
  // an option and gives exit code 2.
  if (args.size() != 2 || (args[1].size() > 1 && args[1][0] == '-')) {
    std::cerr << "kestrune: " << args[0] << " takes exactly one argument.\n" << kUsage;
    return 2;
  }
  // Any command word other than "install" is treated as uninstall.
  return args[0] == "install" ? Install(args[1]) : Uninstall(args[1]);
}

}  // namespace kru
