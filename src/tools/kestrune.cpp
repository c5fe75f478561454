// kestrune: packs a web application into one executable, and reads packed ones.
//
//   kestrune pack PROJECT_DIR -o OUTPUT [--runtime PATH] [--loader PATH] [--plain-password]
//                 [--icon FILE] [--version KEY=VALUE]...
//   kestrune extract EXE -o ZIP
//   kestrune list EXE
//   kestrune install EXE / uninstall ID
//   kestrune package EXE -o DIR [--version VERSION] [--maintainer TEXT]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "kru_build_config.h"
#include "platform/system/own_process.h"
#include "platform/system/temp_files.h"
#include "shared/archive/calculations.h"
#include "shared/archive/exe_utils.h"
#include "shared/archive/zip_archive.h"
#include "shared/archive/zip_writer.h"
#include "shared/exe_resources/app_icon.h"
#include "shared/security/app_password.h"
#include "shared/settings/mem_ini_file.h"
#include "shared/strings/text_utils.h"
#include "tools/appended_archive.h"
#include "tools/deb_package.h"
#include "tools/ini_password.h"
#include "tools/init_command.h"
#include "tools/install_desktop.h"
#include "tools/install_layout.h"
#include "tools/pack_resources.h"
#include "tools/package_checks.h"
#include "tools/printable_text.h"
#include "tools/project_files.h"
#include "tools/registry_command.h"
#include "tools/run_command.h"
#include "tools/styles_command.h"

namespace fs = std::filesystem;

namespace kru {
namespace {

// Exit code for a command that failed; main returns it for every exception that is neither EUsage
// nor std::invalid_argument.
constexpr int kExitFailure = 1;
// Exit code for a bad command line; main prints the usage text with it.
constexpr int kExitUsage = 2;

// A failure of a command, reported by main after "kestrune: error:" without the usage text, since
// it reaches the std::exception handler.
class EFail : public std::runtime_error {
  using runtime_error::runtime_error;
};

// Printed by help and after every usage error; help appends the registry usage to it.
const char* const kUsage =
    "Usage:\n"
    "  kestrune pack PROJECT_DIR -o OUTPUT [--runtime PATH] [--loader PATH] [--plain-password]\n"
    "                [--icon FILE.ico|FILE.png] [--version KEY=VALUE]...\n"
    "  kestrune extract EXE -o ZIP\n"
    "  kestrune list EXE\n"
    "  kestrune init DIR [--template plain|vite-ts]\n"
    "  kestrune run PROJECT_DIR [--url URL [--trust-remote]]\n"
    "  kestrune install EXE\n"
    "  kestrune uninstall ID\n"
    "  kestrune package EXE -o DIR [--version VERSION] [--maintainer \"NAME <EMAIL>\"]\n"
    "  kestrune styles list | preview NAME -o FILE.png | preview --all -o FOLDER\n";

// A one-line progress bar on a terminal; silent otherwise.
class TProgress {
 public:
  // Whether to draw is fixed here: when standard error is no terminal, every later call prints
  // nothing.
  explicit TProgress(std::string label)
      : FLabel(std::move(label)), FActive(StandardErrorIsTerminal()) {}
  // Ends the bar's line even when the work stops early through an exception.
  ~TProgress() { Done(); }
  void SetMax(std::uint64_t max) { FMax = max; }
  void Add(std::uint64_t n) { Set(FPos + n); }
  void Set(std::uint64_t pos) {
    FPos = pos;
    if (!FActive || FMax == 0) return;
    // Clamped to 100 in case more is added than SetMax announced; for example 150 of 600 bytes
    // gives 25. The FMax check above keeps this from dividing by zero.
    const int percent = static_cast<int>(std::min<std::uint64_t>(100, FPos * 100 / FMax));
    // Redraws only when the whole percent changes, so a stream of small Add calls writes at most
    // about a hundred times.
    if (percent == FShown) return;
    FShown = percent;
    // The bar is 30 characters wide: 25 percent gives 25*30/100 = 7 marks and 23 spaces.
    const int filled = percent * 30 / 100;
    // "\r" returns to the line's start, so each draw overwrites the last one.
    std::fprintf(stderr, "\r%s [%s%s] %3d%%", FLabel.c_str(), std::string(filled, '#').c_str(),
                 std::string(30 - filled, ' ').c_str(), percent);
    std::fflush(stderr);
  }
  void Done() {
    // A newline only when something was drawn (FShown stays -1 until then); clearing FActive makes
    // a second Done, as from the destructor, print nothing.
    if (FActive && FShown >= 0) std::fputc('\n', stderr);
    FShown = -1;
    FActive = false;
  }

 private:
  std::string FLabel;
  bool FActive;
  std::uint64_t FMax = 0;
  std::uint64_t FPos = 0;
  int FShown = -1;
};

// When the own executable's path is unknown, the current folder stands in, so ShippedFile looks
// there.
fs::path SelfDir() {
  const fs::path self = OwnExecutablePath();
  return self.empty() ? fs::current_path() : self.parent_path();
}

// Reads the whole file; bad() after the read catches an I/O error that the open check cannot see.
std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EFail("Cannot read \"" + path.string() + "\".");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EFail("Cannot read \"" + path.string() + "\".");
  return bytes;
}

// A new file beside `target` that is removed when it goes out of scope, or when a
// termination signal ends the program, unless it was renamed into place first.
class TTempFile {
 public:
  // The temporary file lies beside the target, so RenameTo moves it within one folder.
  TTempFile(const fs::path& target, std::string_view suffix)
      : FPath(CreateTempFileBeside(target, suffix)) {}
  // Removes a file that was never renamed and drops it from the list cleaned up on a termination
  // signal.
  ~TTempFile() {
    if (!FPath.empty()) {
      std::error_code ec;
      fs::remove(FPath, ec);
      ForgetTempFile(FPath);
    }
  }
  // Copying is refused because two owners would both remove the same file.
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  const fs::path& Path() const { return FPath; }
  void RenameTo(const fs::path& target) {
    // Renames before forgetting: if rename throws, FPath is kept and the destructor still removes
    // the file.
    fs::rename(FPath, target);
    ForgetTempFile(FPath);
    FPath.clear();
  }

 private:
  fs::path FPath;
};

// Accepts only a relative path with forward slashes and no "." or ".." component: "web/app"
// passes, "app/../x", "./app" and "C:\\app" do not. An empty name passes here but is refused
// earlier as a missing key.
bool SafeDirName(const std::string& dirName) {
  const fs::path p(dirName);
  if (p.is_absolute() || dirName.find('\\') != std::string::npos) return false;
  for (const auto& part : p) {
    if (part == ".." || part == ".") return false;
  }
  return true;
}

// Entry names are stored as UTF-8, and the archive finds them without regard to case, so of
// two names that differ only in case one could never be served.
void CheckEntryNames(const std::vector<TProjectFile>& items) {
  // kru.ini is always written into the archive, so a project file that clashes with it in case
  // must be caught too.
  std::vector<std::string> names{"kru.ini"};
  for (const TProjectFile& item : items) names.push_back(item.Entry);
  if (const auto name = FindNonUtf8Name(names)) {
    throw EFail("The file name \"" + *name +
                "\" is not valid UTF-8, so no page could ask for it. Rename it.");
  }
  if (const auto clash = FindCaseClash(names)) {
    throw EFail("\"" + clash->first + "\" and \"" + clash->second +
                "\" differ only in letter case; the package finds names without regard to case, "
                "so one of them could never be served. Rename one of them.");
  }
}

// A package without its start page opens on an empty window.
void RequireStartPage(const TMemIniFile& ini, const std::string& dirName,
                      const std::vector<TProjectFile>& appFiles) {
  // A missing IndexHtml means index.html, the same default as the settings table.
  const std::string indexHtml = ini.ReadString("App", "IndexHtml", "index.html");
  const std::string entry = StartPageEntry(dirName, indexHtml);
  // StartPageEntry gives an empty entry when IndexHtml names a folder or nothing.
  if (entry.empty()) {
    throw EFail("kru.ini: IndexHtml \"" + indexHtml + "\" names no file to start with.");
  }
  // Compared without regard to case, as the archive looks names up.
  const std::string wanted = AsciiLowerCase(entry);
  for (const TProjectFile& file : appFiles) {
    if (AsciiLowerCase(file.Entry) == wanted) return;
  }
  // Strips "DirName/" from the entry: with DirName "web" and entry "web/pages/start.html" the
  // message names "pages/start.html".
  throw EFail("The start page \"" + entry.substr(dirName.size() + 1) +
              "\" (IndexHtml in kru.ini) is not in the application folder \"" + dirName +
              "\"; the package would open on an empty window.");
}

// An unset Runtime or Loader means the file Kestrune ships, found through ShippedFile.
struct TPackOptions {
  fs::path Project;
  fs::path Output;
  std::optional<fs::path> Runtime;
  std::optional<fs::path> Loader;
  bool PlainPassword = false;
  TPackResources Resources;
};

// Every check runs before anything is written; then the archive goes to one temporary file, the
// runtime is copied to another, the archive is appended to that copy, and only the finished
// executable is renamed onto the output.
int Pack(const TPackOptions& o) {
  const fs::path self = SelfDir();
  const fs::path runtime = o.Runtime.value_or(ShippedFile(self, "KestruneRuntime"));
  const bool loaderGiven = o.Loader.has_value();

  // The runtime must be a bare image: whatever follows it would become the
  // first bytes of the archive.
  if (!fs::is_regular_file(runtime))
    throw EFail("Runtime not found: \"" + runtime.string() + "\".");
  // The image end must equal the file size: less means data already follows the image, more means
  // the file is cut short.
  std::int64_t imageEnd = 0;
  try {
    imageEnd = TExeUtils::GetImageEndOf(runtime);
  } catch (const EExeError& e) {
    throw EFail("The runtime \"" + runtime.string() + "\" is not a usable executable: " + e.what());
  }
  const std::int64_t runtimeSize = TExeUtils::GetFileSizeOf(runtime);
  if (imageEnd < runtimeSize) {
    throw EFail("The runtime \"" + runtime.string() + "\" already carries " +
                std::to_string(runtimeSize - imageEnd) +
                " bytes of appended data; use a bare runtime.");
  }
  if (imageEnd > runtimeSize) {
    throw EFail("The runtime \"" + runtime.string() + "\" is truncated or damaged.");
  }

  const fs::path iniPath = o.Project / "kru.ini";
  if (!fs::is_regular_file(iniPath)) throw EFail("Missing \"" + iniPath.string() + "\".");
  // Kept as raw bytes, because these bytes, with passwords hashed, are what gets packed; the
  // parsed ini only serves the checks.
  std::string iniBytes = ReadFileBytes(iniPath);
  TMemIniFile ini;
  ini.SetStrings(LoadTextLines(iniBytes));
  // ID, Name and DirName must all be present and non-empty.
  for (const char* key : {"ID", "Name", "DirName"}) {
    if (ini.ReadString("App", key, "").empty()) {
      throw EFail("kru.ini: the key " + std::string(key) +
                  " of section [App] is missing or empty.");
    }
  }
  const std::string dirName = ini.ReadString("App", "DirName", "");
  if (!SafeDirName(dirName)) {
    throw EFail("kru.ini: DirName \"" + dirName +
                "\" must be a folder inside the project (no absolute path, no \"..\").");
  }
  const fs::path appDir = o.Project / dirName;
  if (!fs::is_directory(appDir)) {
    throw EFail("The application folder \"" + appDir.string() + "\" named by DirName is missing.");
  }
  // Decided by the "MZ" signature, which chooses both the default loader and where the icon goes.
  const bool windowsRuntime = IsWindowsExecutable(runtime);
  // A Windows runtime takes the engine's loader DLL found beside it, never this system's
  // library: without one the application offers to install the engine when it starts.
  const fs::path loader =
      o.Loader.value_or(windowsRuntime ? runtime.parent_path() / "WebView2LoaderWin64.dll"
                                       : ShippedFile(self, "libkru_webview2_loader.so"));
  // A runtime that is not a Windows executable carries the icon inside the archive; for a Windows
  // runtime the icon and version texts are written into its copy further down.
  const std::string appIcon = windowsRuntime ? std::string() : AppIconForArchive(o.Resources);
  // Unless --plain-password is given, passwords in kru.ini are replaced by their hashes; the bytes
  // change only when HashIniPasswords reports a change.
  if (!o.PlainPassword) {
    bool changed = false;
    std::string hashed = HashIniPasswords(
        iniBytes, [](std::string_view p) { return HashAppPassword(p); }, changed);
    if (changed) iniBytes = std::move(hashed);
  }

  // Settings warnings never stop packing.
  for (const std::string& warning : AppSettingsWarnings(ini)) {
    std::cerr << "kestrune: warning: kru.ini: " << PrintableText(warning) << '\n';
  }
  if (DisablesWebSecurity(ini.ReadString("App", "WebviewArguments", ""))) {
    std::cerr << "kestrune: warning: kru.ini turns web security off (--disable-web-security in "
                 "App/WebviewArguments): every frame, remote ones included, can then read local "
                 "files, the application's files and other sites' data.\n";
  }

  // Collect everything first, so that files we create below are never packed.
  using TItem = TProjectFile;
  std::vector<TItem> items;
  // Starts with kru.ini's size, since kru.ini is written from memory and is not among the items.
  std::uint64_t totalBytes = iniBytes.size();
  auto addOptional = [&](const char* name) {
    const fs::path p = o.Project / name;
    // An optional file keeps its own name as its entry at the archive's root.
    if (fs::is_regular_file(p)) items.push_back({name, p});
  };
  addOptional("kru-webviewjs");
  addOptional("WebView2Installer.exe");
  // The loader is stored under the fixed entry name "WebView2LoaderWin64.dll", whatever its source
  // file is called, so a Linux .so lands under that name too.
  if (fs::is_regular_file(loader)) {
    items.push_back({"WebView2LoaderWin64.dll", loader});
  } else if (loaderGiven) {
    throw EFail("Engine loader library not found: \"" + loader.string() + "\".");
  } else {
    std::cerr << "kestrune: warning: engine loader library \"" << PrintableText(loader.string())
              << "\" not found; the package will not contain one.\n";
  }
  std::vector<TItem> appFiles;
  std::vector<std::string> skipped;
  try {
    appFiles = CollectAppFiles(o.Project, dirName, &skipped);
  } catch (const EProjectError& e) {
    throw EFail(e.what());
  }
  // Sorted by entry name, so the archive's order does not follow the order CollectAppFiles found
  // the files in.
  std::sort(appFiles.begin(), appFiles.end(),
            [](const TItem& a, const TItem& b) { return a.Entry < b.Entry; });
  RequireStartPage(ini, dirName, appFiles);
  items.insert(items.end(), appFiles.begin(), appFiles.end());
  // An earlier output inside the project must not end up in the new package.
  std::erase_if(items, [&](const TItem& item) {
    std::error_code sameEc;
    return fs::equivalent(item.Source, o.Output, sameEc);
  });
  // Runs after the output was removed, so an old package cannot cause a clash.
  CheckEntryNames(items);
  for (const std::string& entry : skipped) {
    std::cerr << "kestrune: warning: \"" << PrintableText(entry)
              << "\" is no regular file (a pipe, socket or device) and is not packed.\n";
  }
  // Sizes are known before any file is read: a package that cannot be made is refused at once.
  for (const TItem& item : items) {
    const std::int64_t size = TExeUtils::GetFileSizeOf(item.Source);
    // A file whose size is zero or not positive adds nothing to the sum.
    if (size <= 0) continue;
    // Both limits are checked from sizes alone, before any byte is read: a single entry over
    // kMaxZipEntrySize, then the sum over kMaxZipArchiveSize.
    if (static_cast<std::uint64_t>(size) > kMaxZipEntrySize)
      throw EFail("\"" + item.Entry + "\" is larger than 4 GB.");
    totalBytes += static_cast<std::uint64_t>(size);
  }
  if (totalBytes > kMaxZipArchiveSize) throw EFail("The archive would be larger than 4 GB.");

  const fs::path& output = o.Output;
  // An output given without a folder has an empty parent and goes into the current folder.
  if (!output.parent_path().empty() && !fs::is_directory(output.parent_path())) {
    throw EFail("The folder of the output \"" + output.parent_path().string() +
                "\" does not exist.");
  }
  if (fs::is_directory(output)) throw EFail("The output \"" + output.string() + "\" is a folder.");
  // The output is tested with exists first, because the two-argument equivalent throws when a path
  // is missing.
  if (fs::exists(output) && fs::equivalent(output, runtime)) {
    throw EFail("The output must not be the runtime itself.");
  }
  // Both files lie beside the output; the zip file is removed when Pack ends, while the executable
  // file is renamed onto the output.
  TTempFile zipFile(output, ".zip");
  TTempFile exeFile(output, "");
  {
    TProgress progress("Archiving");
    progress.SetMax(totalBytes);
    TZipWriter writer(zipFile.Path(), ArchivePassword());
    writer.OnBytesWritten = [&](std::uint64_t n) { progress.Add(n); };
    writer.AddBytes("kru.ini", iniBytes);
    // The icon entry follows kru.ini, before the project files.
    if (!appIcon.empty()) writer.AddBytes(std::string(kAppIconEntryName), appIcon);
    for (const TItem& item : items) writer.AddFile(item.Entry, item.Source);
    writer.Finish();
  }
  // overwrite_existing is needed because the temporary file already exists.
  fs::copy_file(runtime, exeFile.Path(), fs::copy_options::overwrite_existing);
  // Icon and version texts are written into the copy, never into the runtime itself.
  if (windowsRuntime && o.Resources.Any()) ApplyToWindowsRuntime(exeFile.Path(), o.Resources);
  {
    TProgress progress("Writing  ");
    // TExeUtils is opened on the runtime, while the archive is appended to the copy.
    TExeUtils exe(runtime);
    exe.OnProgressMax = [&](TExeUtils&, std::int64_t max) {
      progress.SetMax(static_cast<std::uint64_t>(max));
    };
    exe.OnProgressPos = [&](TExeUtils&, std::int64_t pos) {
      progress.Set(static_cast<std::uint64_t>(pos));
    };
    exe.AppendZipToExe(zipFile.Path(), exeFile.Path());
  }
  // Sets rwxr-xr-x, whatever permissions the copy got from the runtime.
  fs::permissions(exeFile.Path(),
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  // The rename comes last, so a failure at any earlier step leaves an existing output untouched.
  exeFile.RenameTo(output);
  // The count is the items plus kru.ini plus the icon entry when there is one.
  std::cout << "Packed " << items.size() + 1 + (appIcon.empty() ? 0 : 1) << " entries into \""
            << output.string() << "\".\n";
  return 0;
}

// The archive goes to a temporary file and is renamed onto zipPath only after it has been read
// back, so a damaged archive leaves no output.
int Extract(const fs::path& exePath, const fs::path& zipPath) {
  TExeUtils exe(exePath);
  RequireAppendedArchive(exe);
  TTempFile temp(zipPath, "");
  TProgress progress("Extracting");
  exe.OnProgressMax = [&](TExeUtils&, std::int64_t max) {
    progress.SetMax(static_cast<std::uint64_t>(max));
  };
  exe.OnProgressPos = [&](TExeUtils&, std::int64_t pos) {
    progress.Set(static_cast<std::uint64_t>(pos));
  };
  exe.ExtractZipFromExe(temp.Path());
  // Ends the bar's line before the read below, which can throw.
  progress.Done();
  // Only a readable archive is handed out.
  TZipArchive zip;
  ReadAppendedArchive(exe, zip);
  temp.RenameTo(zipPath);
  return 0;
}

// Prints one line per entry: its size, a tab, "(not encrypted) " for a plain entry, and the name.
int List(const fs::path& exePath) {
  TExeUtils exe(exePath);
  RequireAppendedArchive(exe);
  TZipArchive zip;
  zip.SetPassword(ArchivePassword());
  ReadAppendedArchive(exe, zip);
  for (const auto& entry : zip.Entries()) {
    std::cout << entry.Size << '\t' << (entry.Encrypted ? "" : "(not encrypted) ")
              << PrintableText(entry.Name) << '\n';
  }
  return 0;
}

// Kept apart from EFail so that main prints the usage text with this message.
struct EUsage : std::runtime_error {
  using runtime_error::runtime_error;
};

// The commands handled elsewhere receive different lists: registry, init and run get the arguments
// after the command, while install, uninstall, package and styles get the whole list including the
// command.
int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) throw EUsage("No command given.");
  const std::string command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage << kRegistryUsage;
    return 0;
  }
  if (command == "registry") return RegistryCommand({args.begin() + 1, args.end()});
  if (command == "--version") {
    std::cout << "kestrune " << KRU_VERSION << '\n';
    return 0;
  }
  if (command == "init") return InitProjectCommand({args.begin() + 1, args.end()});
  if (command == "run") return RunProjectCommand({args.begin() + 1, args.end()});
  if (command == "install" || command == "uninstall") return RunDesktopCommand(args);
  if (command == "package") return RunPackageCommand(args);
  if (command == "styles") return RunStylesCommand(args);
  std::vector<std::string> positional;
  TPackOptions pack;
  std::optional<fs::path> output;
  // Options may come before or after the positional arguments; the pack options count only for
  // pack, so with another command they fall through to "Unknown option".
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and advances i past it, so the value is never
    // seen as positional.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw EUsage("The option " + a + " needs a value.");
      return args[++i];
    };
    if (a == "-o" || a == "--output") {
      output = value();
    } else if (a == "--runtime" && command == "pack") {
      pack.Runtime = value();
    } else if (a == "--loader" && command == "pack") {
      pack.Loader = value();
    } else if (a == "--plain-password" && command == "pack") {
      pack.PlainPassword = true;
    } else if (a == "--icon" && command == "pack") {
      pack.Resources.Icon = value();
    } else if (a == "--version" && command == "pack") {
      try {
        pack.Resources.Versions.push_back(ParseVersionOption(value()));
      } catch (const EPackResourceError& e) {
        throw EUsage(e.what());
      }
    } else if (a.size() > 1 && a[0] == '-') {
      throw EUsage("Unknown option " + a + ".");
    } else {
      positional.push_back(a);
    }
  }
  // Checks the count of positional arguments and that -o is given exactly when the command wants
  // it.
  auto needs = [&](std::size_t n, bool wantsOutput) {
    if (positional.size() != n) throw EUsage("Wrong number of arguments for " + command + ".");
    if (wantsOutput && !output) throw EUsage("The command " + command + " needs -o.");
    if (!wantsOutput && output) throw EUsage("The command " + command + " takes no -o.");
  };
  if (command == "pack") {
    needs(1, true);
    pack.Project = positional[0];
    pack.Output = *output;
    return Pack(pack);
  }
  if (command == "extract") {
    needs(1, true);
    return Extract(positional[0], *output);
  }
  if (command == "list") {
    needs(1, false);
    return List(positional[0]);
  }
  throw EUsage("Unknown command \"" + command + "\".");
}

}  // namespace
}  // namespace kru

// Handlers are tried in order, so std::invalid_argument and EUsage, both derived from
// std::exception, must come before the general handler to get the usage text and code 2.
int main(int argc, char** argv) {
  try {
    return kru::Run(argc, argv);
  } catch (const std::invalid_argument& e) {
    std::cerr << "kestrune: " << kru::PrintableText(e.what()) << '\n' << kru::kUsage;
    return kru::kExitUsage;
  } catch (const kru::EUsage& e) {
    std::cerr << "kestrune: " << kru::PrintableText(e.what()) << '\n' << kru::kUsage;
    return kru::kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "kestrune: error: " << kru::PrintableText(e.what()) << '\n';
    return kru::kExitFailure;
  }
}
