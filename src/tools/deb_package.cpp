/*
 * Implements the package command. RunPackageCommand parses the words after args[0] into options.
 * Package validates them, lays out the installed tree in a staging folder inside the output
 * folder, writes the desktop entry, icon and DEBIAN/control, and runs dpkg-deb on the tree. The
 * executable's ELF header supplies the architecture for both the .deb name and the control file.
 * Once the staging folder exists it is removed on every exit; bad input ends as std::runtime_error
 * or as exit code 2.
 */
#include "tools/deb_package.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "tools/desktop_entry.h"
#include "tools/install_desktop.h"
#include "tools/printable_text.h"

namespace kru {

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "Usage:\n"
    "  kestrune package EXE -o DIR [--version VERSION] [--maintainer \"NAME <EMAIL>\"]\n";

constexpr std::string_view kDefaultVersion = "1.0";
constexpr std::string_view kDefaultMaintainer = "Unknown <unknown@localhost>";

// Version and Maintainer start at their defaults and are replaced by their options. Exe and Output
// must both be given.
struct TPackageOptions {
  fs::path Exe;
  fs::path Output;
  std::string Version{kDefaultVersion};
  std::string Maintainer{kDefaultMaintainer};
};

// Debian versions: a digit first, then letters, digits and . + ~ - (an epoch is not needed).
bool IsDebVersion(std::string_view version) {
  // At most 100 characters are allowed. No colon is accepted, so an epoch cannot be given.
  if (version.empty() || version.size() > 100 || version.front() < '0' || version.front() > '9')
    return false;
  for (char c : version) {
    if (!g_ascii_isalnum(c) && std::string_view(".+~-").find(c) == std::string_view::npos)
      return false;
  }
  return true;
}

// A field's value on one line, as a control file holds it.
bool IsOneLine(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    // Newlines, other control bytes and DEL are refused. Bytes at 128 and above pass, so UTF-8
    // names are allowed.
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  }
  return true;
}

// The package's architecture from the executable's ELF header.
std::string DebArchitecture(const fs::path& exe) {
  std::ifstream in(exe, std::ios::binary);
  unsigned char header[20] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  // A short read fails the stream, so files under 20 bytes are refused too. Byte 5 must mark
  // little-endian data, and bytes 18 and 19 hold the ELF machine field, read low byte first.
  if (!in || header[0] != 0x7f || header[1] != 'E' || header[2] != 'L' || header[3] != 'F' ||
      header[5] != 1) {
    throw std::runtime_error("\"" + exe.string() +
                             "\" is no Linux executable; only those go into a Debian package.");
  }
  // Byte 4 gives the ELF class, and only the riscv64 case depends on it.
  const bool is64 = header[4] == 2;
  switch (header[18] | header[19] << 8) {
    case 0x3E:
      return "amd64";
    case 0xB7:
      return "arm64";
    case 0x03:
      return "i386";
    case 0x28:
      return "armhf";
    case 0xF3:
      if (is64) return "riscv64";
      break;
    default:
      break;
  }
  throw std::runtime_error("\"" + exe.string() +
                           "\" is for a processor this packer does not know.");
}

// A command name for /usr/bin, when the file name makes a plain one.
bool IsCommandName(std::string_view name) {
  if (name.empty() || name.size() > 100 || !g_ascii_isalnum(name.front())) return false;
  for (char c : name) {
    if (!g_ascii_isalnum(c) && std::string_view("._+-").find(c) == std::string_view::npos)
      return false;
  }
  return true;
}

void WriteFile(const fs::path& path, std::string_view bytes, fs::perms perms) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream is checked after close so that a failed flush is caught too.
  if (!out) throw std::runtime_error("Cannot write \"" + path.string() + "\".");
  // Permissions are replaced after writing, so the umask has no effect on the packaged mode.
  fs::permissions(path, perms, fs::perm_options::replace);
}

std::uintmax_t InstalledKiB(const fs::path& root) {
  std::uintmax_t bytes = 0;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // is_regular_file follows links, so links are excluded explicitly and never add their target's
    // size.
    if (item.is_regular_file() && !item.is_symlink()) bytes += item.file_size();
  }
  // The sum is rounded up to whole KiB: 1 byte gives 1, 1024 gives 1, and 1025 gives 2.
  return (bytes + 1023) / 1024;
}

// Folders readable by all, whatever the umask made them.
void OpenFolders(const fs::path& root) {
  constexpr fs::perms kFolder = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;
  fs::permissions(root, kFolder, fs::perm_options::replace);
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // Links to folders are left alone, and because the iterator does not follow them, their
    // targets are never visited.
    if (item.is_directory() && !item.is_symlink())
      fs::permissions(item.path(), kFolder, fs::perm_options::replace);
  }
}

void RunDpkgDeb(const fs::path& root, const fs::path& deb) {
  const std::string rootText = root.string();
  const std::string debText = deb.string();
  const char* argv[] = {"dpkg-deb",       "--root-owner-group", "--build",
                        rootText.c_str(), debText.c_str(),      nullptr};
  gchar* output = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const gboolean started =
      g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                   static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                   nullptr, nullptr, &output, nullptr, &status, &error);
  g_free(output);
  if (!started) {
    const std::string why = error->message;
    g_error_free(error);
    throw std::runtime_error("Cannot run dpkg-deb (" + why +
                             "); install the package dpkg to make Debian packages.");
  }
  // This branch means dpkg-deb started but did not exit successfully.
  if (!g_spawn_check_wait_status(status, &error)) {
    g_error_free(error);
    throw std::runtime_error("dpkg-deb could not build \"" + deb.string() + "\".");
  }
}

int Package(const TPackageOptions& o) {
  const TPackedApp app = ReadPackedApp(o.Exe);
  const std::string package = DebPackageName(app.Id);
  if (package.empty() || !IsInstallableId(app.Id)) {
    throw std::runtime_error("App/ID \"" + app.Id +
                             "\" cannot name a Debian package: use letters, digits, \".\" and "
                             "\"-\", beginning with a letter or digit (for example "
                             "com.example.notes).");
  }
  if (!IsDebVersion(o.Version))
    throw std::runtime_error("The version \"" + o.Version +
                             "\" is no Debian version: a digit first, then letters, digits and "
                             ". + ~ - (for example 1.2.0).");
  if (!IsOneLine(o.Maintainer))
    throw std::runtime_error("The maintainer must be one line, as \"Name <email>\".");
  const std::string arch = DebArchitecture(o.Exe);
  const fs::path output = fs::absolute(o.Output);
  fs::create_directories(output);
  // Example: package "com.example.notes", version "1.2.0" and amd64 give
  // com.example.notes_1.2.0_amd64.deb.
  const fs::path deb = output / (package + "_" + o.Version + "_" + arch + ".deb");

  // Everything is laid out in a fresh folder beside the output, then packed at once.
  const fs::path root = output / (".kestrune-package-" + package + "-" +
                                  std::to_string(std::hash<std::string>()(deb.string()) & 0xffff));
  // The staging name depends only on the package and the .deb path, and the hash is masked to 16
  // bits (at most five digits). Any leftover at that name from an earlier run is cleared first.
  fs::remove_all(root);
  // It is declared after the clearing, so its destructor removes the staging folder whether
  // Package returns or throws. Errors are ignored so the destructor cannot throw.
  struct TCleanup {
    fs::path Root;
    ~TCleanup() {
      std::error_code ignored;
      fs::remove_all(Root, ignored);
    }
  } cleanup{root};

  constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec;
  constexpr fs::perms kReadable = fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read;
  std::string fileName = o.Exe.filename().string();
  // A "%" would keep desktops from finding the program of the Exec line.
  for (char& c : fileName)
    if (c == '%') c = '_';
  // The program goes to /usr/lib/<package>/, named after the executable with each "%" replaced.
  const fs::path exeInPackage = fs::path("/usr/lib") / package / fileName;
  fs::create_directories(root / exeInPackage.relative_path().parent_path());
  fs::copy_file(o.Exe, root / exeInPackage.relative_path());
  fs::permissions(root / exeInPackage.relative_path(), kExecutable, fs::perm_options::replace);
  if (IsCommandName(fileName)) {
    fs::create_directories(root / "usr/bin");
    fs::create_symlink(fs::path("../lib") / package / fileName, root / "usr/bin" / fileName);
  }
  WarnAboutDesktopEntry(app);
  // The desktop entry is named after the App/ID, not the package name, and is built with the
  // program's installed path.
  WriteFile(root / "usr/share/applications" / (app.Id + ".desktop"),
            DesktopEntryText(app.Entry, exeInPackage), kReadable);
  const TAppIcon icon = AppIconOrDefault(app);
  WriteFile(root / "usr/share/icons/hicolor" / HicolorIconPath(app.Id, icon), icon.Bytes,
            kReadable);

  std::string summary = app.Name;
  for (char& c : summary)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  // A field's value may not begin with a blank, nor the synopsis be empty.
  summary.erase(0, summary.find_first_not_of(' '));
  if (summary.empty()) summary = app.Id;
  // Installed-Size is measured before the control file exists, so only the installed files count.
  // The description's second line starts with a space, making it a continuation line of the field.
  const std::string control = "Package: " + package + "\nVersion: " + o.Version +
                              "\nArchitecture: " + arch + "\nMaintainer: " + o.Maintainer +
                              "\nInstalled-Size: " + std::to_string(InstalledKiB(root)) +
                              "\nDepends: " + std::string(kDebDepends) +
                              "\nSection: misc\nPriority: optional\nDescription: " + summary +
                              "\n " + summary + ", a desktop application made with Kestrune.\n";
  WriteFile(root / "DEBIAN/control", control, kReadable);
  // This runs after every file is written, so each folder created along the way ends up readable
  // and searchable by everyone.
  OpenFolders(root);
  RunDpkgDeb(root, deb);
  std::cout << "Packaged " << PrintableText(app.Name) << ":\n  " << PrintableText(deb.string())
            << '\n';
  return 0;
}

}  // namespace

// Underscores become hyphens and ASCII letters are lowered: "Com.Example_Notes" gives
// "com.example-notes". A result under two characters, starting with a symbol, or holding any other
// character such as a non-ASCII byte gives an empty string.
std::string DebPackageName(std::string_view id) {
  std::string name;
  for (char c : id) {
    if (c == '_') c = '-';
    name += g_ascii_tolower(c);
  }
  if (name.size() < 2 || !g_ascii_isalnum(name.front())) return {};
  for (char c : name) {
    if (!g_ascii_isalnum(c) && c != '.' && c != '-' && c != '+') return {};
  }
  return name;
}

int RunPackageCommand(const std::vector<std::string>& args) {
  TPackageOptions options;
  bool haveExe = false, haveOutput = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option at the end with no value falls through to the later branches, where its leading
    // "-" makes it an error. When an option is repeated, the last value wins.
    const bool hasValue = i + 1 < args.size();
    if ((a == "-o" || a == "--output") && hasValue) {
      options.Output = args[++i];
      haveOutput = true;
    } else if (a == "--version" && hasValue) {
      options.Version = args[++i];
    } else if (a == "--maintainer" && hasValue) {
      options.Maintainer = args[++i];
    } else if (!haveExe && !(a.size() > 1 && a[0] == '-')) {
      options.Exe = a;
      haveExe = true;
    } else {
      std::cerr << "kestrune: package: unexpected argument \"" << PrintableText(a) << "\".\n"
                << kUsage;
      return 2;
    }
  }
  if (!haveExe || !haveOutput) {
    std::cerr << "kestrune: package needs an executable and -o DIR.\n" << kUsage;
    return 2;
  }
  return Package(options);
}

}  // namespace kru
