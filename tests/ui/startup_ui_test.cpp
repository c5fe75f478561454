// The runtime's start-up as a person meets it: real windows under Xvfb and openbox,
// keys sent with xdotool, state read with xprop and xwininfo.

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "shared/security/app_password.h"
#include "support/startup_fixture.h"

namespace kru {
namespace {

using namespace test;

// The smallest settings that pass the identity check. MissingIdentityEndsAtOnceWithoutAWindow
// leaves out each part in turn.
constexpr const char* kBasicIni = "[App]\nID=kru.test.app\nName=Kru Test App\nDirName=app\n";

// CRC-32 as archives record it, for forging a file that matches another's record.
std::uint32_t CrcTable(std::uint32_t i) {
  // One table entry, computed on demand with eight steps of the reflected CRC-32 polynomial. 0u -
  // (i & 1u) is all ones when the low bit is 1 and zero otherwise, so the polynomial is XORed in
  // without a branch.
  for (int k = 0; k < 8; ++k) i = (i >> 1) ^ (0xEDB88320u & (0u - (i & 1u)));
  return i;
}
std::uint32_t Crc32(std::string_view bytes) {
  // The register starts at all ones, takes one byte at a time through the table, and is inverted
  // at the end.
  std::uint32_t reg = 0xFFFFFFFFu;
  for (unsigned char b : bytes) reg = (reg >> 8) ^ CrcTable((reg ^ b) & 0xFFu);
  return reg ^ 0xFFFFFFFFu;
}

// Changes the last four bytes of `bytes` so that its CRC-32 becomes `target`.
void ForgeCrc32(std::string& bytes, std::uint32_t target) {
  // The CRC register is run forward over all but the last four bytes. It is then run backward from
  // the target's register for four steps. Each step finds the index whose table entry has the same
  // top byte (the 256 entries' top bytes all differ) and undoes one byte. XORing the two registers
  // gives the four bytes that lead from one to the other. The input must be at least four bytes
  // long.
  std::uint32_t forward = 0xFFFFFFFFu;
  for (std::size_t i = 0; i + 4 < bytes.size(); ++i)
    forward = (forward >> 8) ^ CrcTable((forward ^ static_cast<unsigned char>(bytes[i])) & 0xFFu);
  std::uint32_t backward = target ^ 0xFFFFFFFFu;
  for (int step = 0; step < 4; ++step) {
    std::uint32_t k = 0;
    while ((CrcTable(k) >> 24) != (backward >> 24)) ++k;
    backward = ((backward ^ CrcTable(k)) << 8) | k;
  }
  const std::uint32_t patch = backward ^ forward;
  for (int i = 0; i < 4; ++i)
    bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] = static_cast<char>(patch >> (8 * i));
}

// A copy of the archive `zip` whose entry `name` has one byte of its stored data changed.
void DamageEntry(const std::string& zip, const std::string& name) {
  std::string bytes = ReadAll(zip);
  // Walks the local file headers by their signature. The little-endian name and extra-field
  // lengths sit at offsets 26 and 28, the name at 30, and the stored data right after the extra
  // field.
  std::size_t at = bytes.find("PK\x03\x04");
  while (at != std::string::npos) {
    const auto u16 = [&](std::size_t o) {
      return static_cast<std::size_t>(static_cast<unsigned char>(bytes[o])) |
             static_cast<std::size_t>(static_cast<unsigned char>(bytes[o + 1])) << 8;
    };
    const std::size_t nameLength = u16(at + 26), extraLength = u16(at + 28);
    if (bytes.compare(at + 30, nameLength, name) == 0) {
      // Flips the byte 200 into the entry's stored data, so the entry must hold more than 200
      // bytes. The file at zip is rewritten in place.
      bytes[at + 30 + nameLength + extraLength + 200] ^= 0x5A;
      std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;
      return;
    }
    at = bytes.find("PK\x03\x04", at + 4);
  }
  // Reached only if no header carries the name.
  FAIL() << "no entry " << name;
}

TEST_F(StartupUi, BareRuntimeShowsTheNotValidMessageInTheUsersLanguage) {
  const struct {
    const char* lang;
    const char* title;
  } rows[] = {{"fr_FR.UTF-8", "Erreur"}, {"it_IT", "Errore"}, {"pt_BR.UTF-8", "Error"}};
  // Only LANG changes between rows, and the dialog is found by the title expected for that locale.
  // The bare runtime shows the message, waits, then exits with 0 once Return dismisses it.
  for (const auto& row : rows) {
    TProcess& p = Start(kRuntime, {}, {{"LANG", row.lang}});
    const std::string dialog = WaitWindow(row.title, p.Pid());
    ASSERT_FALSE(dialog.empty()) << row.lang;
    EXPECT_NE(Prop(dialog, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"),
              std::string::npos);
    EXPECT_TRUE(p.Running());  // it waits for the person
    Keys(dialog, {"Return"});
    EXPECT_EQ(p.WaitExit(20), 0) << row.lang;
  }
}

TEST_F(StartupUi, MissingIdentityEndsAtOnceWithoutAWindow) {
  // The rows leave out in turn the ID, the Name, the DirName value and the [App] section. Each
  // must end with 0 and with no window of any title ('.*').
  const char* rows[] = {"[App]\nName=N\nDirName=app\n", "[App]\nID=kru.test.noname\nDirName=app\n",
                        "[App]\nID=kru.test.nodir\nName=N\nDirName=\n", "[Other]\nID=a\nName=N\n"};
  for (const char* ini : rows) {
    TProcess& p = Start(Package(ini));
    EXPECT_EQ(p.WaitExit(20), 0) << ini;
    EXPECT_TRUE(FindWindows(".*", p.Pid()).empty());
  }
  // An archive without kru.ini at all ends the same way.
  TProcess& p = Start(Package("", {}));
  EXPECT_EQ(p.WaitExit(20), 0);
}

TEST_F(StartupUi, DamagedArchiveIsReportedAndEndsWithExitCodeZero) {
  const std::string exe = dir_ + "/damaged";
  fs::copy_file(kRuntime, exe);
  // Appending bytes that are not a zip archive makes the runtime's own archive unreadable.
  std::ofstream(exe, std::ios::app | std::ios::binary) << "this is no zip archive at all";
  TProcess& p = Start(exe);
  const std::string dialog = WaitWindow("Error", p.Pid());
  ASSERT_FALSE(dialog.empty());
  Keys(dialog, {"Return"});
  EXPECT_EQ(p.WaitExit(20), 0);
}

TEST_F(StartupUi, ASettingsFileBeyondOneMebibyteIsTakenForADamagedArchive) {
  // Exactly 1 MiB must start normally; one byte more must be refused before any data folder is
  // made.
  for (const std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
    SCOPED_TRACE(size);
    std::string ini = kBasicIni;
    while (ini.size() + 2 <= size) ini += "\n\n";  // the blank lines a padded file could hold
    ini.resize(size, ';');
    TProcess& p = Start(Package(ini));
    if (size <= (std::size_t{1} << 20)) {
      EXPECT_FALSE(WaitWindow("Kru Test App", p.Pid()).empty());
      // The normal start is ended and its data folder removed, so the over-size row can check that
      // no folder appears.
      processes_.pop_back();
      fs::remove_all(DataDir("kru.test.app"));
      continue;
    }
    const std::string error = WaitWindow("Error", p.Pid());
    ASSERT_FALSE(error.empty());
    EXPECT_TRUE(FindWindows("Kru Test App", p.Pid()).empty());
    EXPECT_FALSE(fs::exists(DataDir("kru.test.app")));
    Keys(error, {"Return"});
    EXPECT_EQ(p.WaitExit(20), 0);
  }
}

TEST_F(StartupUi, SecondPlainStartEndsWhileTheFirstRunsButASecondaryWindowPasses) {
  const std::string exe = Package(kBasicIni);
  TProcess& first = Start(exe);
  ASSERT_FALSE(WaitWindow("Kru Test App", first.Pid()).empty());

  // A plain second start exits with 0 while the first runs.
  TProcess& second = Start(exe);
  EXPECT_EQ(second.WaitExit(20), 0);
  // Differing only in case, the identifier means nothing: still the plain rule.
  TProcess& third = Start(exe, {"KRU.TEST.APP", "file:///other.html"});
  EXPECT_EQ(third.WaitExit(20), 0);

  // The exact identifier followed by a URL opens a secondary window in a new process, while the
  // first keeps running.
  TProcess& secondary = Start(exe, {"kru.test.app", "file:///other.html"});
  EXPECT_FALSE(WaitWindow("Kru Test App", secondary.Pid()).empty());
  EXPECT_TRUE(first.Running());
  // Searched without a process, this finds exactly the first window and the secondary one.
  EXPECT_EQ(FindWindows("Kru Test App").size(), 2u);

  // With AllowInstances the rule does not apply.
  const std::string many = Package(std::string(kBasicIni) + "AllowInstances=1\n");
  TProcess& a = Start(many);
  TProcess& b = Start(many);
  EXPECT_FALSE(WaitWindow("Kru Test App", a.Pid()).empty());
  EXPECT_FALSE(WaitWindow("Kru Test App", b.Pid()).empty());
}

TEST_F(StartupUi, PasswordPromptClosesOnTheRightTextOnly) {
  const struct {
    const char* form;
    std::string stored;
  } rows[] = {{"hashed", HashAppPassword("Open Sesame")}, {"plain", "Open Sesame"}};
  for (const auto& row : rows) {
    // The password is stored either hashed with HashAppPassword or as plain text. Both forms
    // accept only the exact, case-sensitive text, and no Enter is sent.
    const std::string exe = Package(std::string(kBasicIni) + "Password=" + row.stored + "\n");
    TProcess& p = Start(exe);
    const std::string prompt = WaitWindow("Kru Test App", p.Pid());
    ASSERT_FALSE(prompt.empty()) << row.form;
    EXPECT_NE(Prop(prompt, "_NET_WM_WINDOW_TYPE").find("DIALOG"), std::string::npos);

    Type(prompt, "open sesame");
    // Every key release has been checked once both checks of the hashed form are done.
    EXPECT_FALSE(WaitUntil([&] { return FindWindows("Kru Test App", p.Pid()).empty(); }, 2.5))
        << row.form;
    // ctrl+a then BackSpace empty the field before the right text goes in.
    Keys(prompt, {"ctrl+a", "BackSpace"});
    Type(prompt, "Open Sesame");
    // The prompt goes, the main window comes.
    std::string main;
    ASSERT_TRUE(WaitUntil(
        [&] {
          // The main window is told apart from the prompt by its width of 700 pixels or more.
          for (const auto& w : FindWindows("Kru Test App", p.Pid()))
            if (Geometry(w).Width >= 700) main = w;
          return !main.empty();
        },
        20))
        << row.form;
    EXPECT_TRUE(p.Running());
    processes_.pop_back();  // ends it, and frees the single-instance lock for the next row
  }

  // The close box ends the process.
  TProcess& p = Start(Package(std::string(kBasicIni) + "Password=x\n"));
  const std::string prompt = WaitWindow("Kru Test App", p.Pid());
  ASSERT_FALSE(prompt.empty());
  Keys(prompt, {"alt+F4"});
  EXPECT_EQ(p.WaitExit(20), 0);
}

TEST_F(StartupUi, TheIdentifierSkipsThePasswordOnlyWhileAnInstanceRuns) {
  // AllowInstances=1 lets several processes run at once, so only the password rule is under test.
  // The rows show the identifier must come first and match exactly; anything may follow it.
  const std::string exe = Package(std::string(kBasicIni) + "Password=x\nAllowInstances=1\n");
  // True when the start shows the password prompt (a small dialog) rather than the main
  // window (a large normal one).
  const auto prompts = [&](const std::vector<std::string>& args) {
    TProcess& p = Start(exe, args);
    const std::string w = WaitWindow("Kru Test App", p.Pid());
    EXPECT_FALSE(w.empty()) << args[0];
    const bool prompt = !w.empty() && Geometry(w).Width < 700;
    // Ends the process before the next start.
    processes_.pop_back();
    return prompt;
  };
  const struct {
    std::vector<std::string> args;
    bool promptWhileOneRuns;
  } rows[] = {{{"kru.test.app"}, false},
              {{"kru.test.app", "file:///x.html"}, false},
              {{"kru.test.app", "a", "b"}, false},
              {{"KRU.TEST.APP"}, true},
              {{"other", "kru.test.app"}, true}};

  // Nothing runs: every command line is an ordinary start.
  for (const auto& row : rows) EXPECT_TRUE(prompts(row.args)) << row.args[0];

  // One waits at its own prompt: it has not got past the password, so it vouches for nobody.
  TProcess& first = Start(exe);
  const std::string prompt = WaitWindow("Kru Test App", first.Pid());
  ASSERT_FALSE(prompt.empty());
  EXPECT_TRUE(prompts({"kru.test.app", "file:///x.html"}));

  // Once it runs, the identifier marks a window it opened.
  Type(prompt, "x");
  ASSERT_TRUE(WaitUntil([&] {
    const auto windows = FindWindows("Kru Test App", first.Pid());
    return windows.size() == 1 && Geometry(windows[0]).Width >= 700;
  }));
  // With a running instance past its password, only the rows without an exact first identifier
  // still show the prompt.
  for (const auto& row : rows) EXPECT_EQ(prompts(row.args), row.promptWhileOneRuns) << row.args[0];
}

TEST_F(StartupUi, EngineMissingWithoutInstallerEndsWithAMessage) {
  // EdgeInstaller=0 turns off the installation offer. With a loader that reports no engine, the
  // start goes straight to Error, and the loader copied from the archive stays in the data folder.
  const std::string exe = Package(std::string(kBasicIni) + "EdgeInstaller=0\n",
                                  {{"WebView2LoaderWin64.dll", kEmptyLoader}});
  TProcess& p = Start(exe);
  const std::string dialog = WaitWindow("Error", p.Pid());
  ASSERT_FALSE(dialog.empty());
  EXPECT_TRUE(FindWindows("Confirm", p.Pid()).empty());
  Keys(dialog, {"Return"});
  EXPECT_EQ(p.WaitExit(20), 0);
  EXPECT_TRUE(fs::exists(DataDir("kru.test.app") + "Win64/WebView2LoaderWin64.dll"));
}

TEST_F(StartupUi, DecliningTheInstallationDeletesTheDataFolder) {
  const std::string exe = Package(kBasicIni, {{"WebView2LoaderWin64.dll", kEmptyLoader}});
  const struct {
    const char* how;
    std::vector<std::string> keys;
  } rows[] = {{"cancel button", {"Tab", "Return"}}, {"close box", {"alt+F4"}}};
  for (const auto& row : rows) {
    TProcess& p = Start(exe);
    const std::string confirm = WaitWindow("Confirm", p.Pid());
    ASSERT_FALSE(confirm.empty()) << row.how;
    EXPECT_TRUE(fs::exists(DataDir("kru.test.app") + "Win64"));
    Keys(confirm, row.keys);
    const std::string error = WaitWindow("Error", p.Pid());
    ASSERT_FALSE(error.empty()) << row.how;
    EXPECT_FALSE(fs::exists(DataDir("kru.test.app"))) << row.how;
    Keys(error, {"Return"});
    EXPECT_EQ(p.WaitExit(20), 0) << row.how;
  }
}

TEST_F(StartupUi, InstallerThatSucceedsLeadsToAFreshStart) {
  // The installer installs the engine after a moment; the loader then finds it.
  const std::string installer = dir_ + "/installer.sh";
  // The script exits 9 unless it gets exactly '/silent /install'. It records its environment,
  // waits a second, then creates the file named by KRU_FAKE_ENGINE.
  WriteExecutable(installer,
                  "#!/bin/sh\n[ \"$1 $2\" = \"/silent /install\" ] || exit 9\n"
                  "env > '" +
                      dir_ +
                      "/installer.env'\nsleep 1\n"
                      "touch \"$KRU_FAKE_ENGINE\"\n");
  const std::string exe = Package(
      std::string(kBasicIni) + "InstallFormColor=0x0000FF\n",
      {{"WebView2LoaderWin64.dll", kInstallableLoader}, {"WebView2Installer.exe", installer}});
  extra_titles_.push_back("Kru Test App");
  // These two WEBVIEW2 variables are set for the runtime only; the checks at the end show the
  // installer does not receive them.
  TProcess& p = Start(exe, {},
                      {{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "/inherited"},
                       {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "1"},
                       {"KRU_FAKE_ENGINE", dir_ + "/engine-installed"}});
  const std::string confirm = WaitWindow("Confirm", p.Pid());
  ASSERT_FALSE(confirm.empty());
  Keys(confirm, {"Return"});

  const std::string popup = WaitWindow("EdgeInstallerForm", p.Pid());
  ASSERT_FALSE(popup.empty());
  const TGeometry g = Geometry(popup);
  EXPECT_EQ(g.Width, 80);
  EXPECT_EQ(g.Height, 80);
  EXPECT_NE(Prop(popup, "_KRU_WINDOW_CORNER_PREFERENCE").find("= 2"), std::string::npos);
  // Drawn in the configured colour (0x0000FF is red: the value is 0x00BBGGRR).
  const std::string pixel =
      Capture({"import", "-window", popup, "-crop", "1x1+40+3", "-depth", "8", "txt:-"});
  EXPECT_NE(pixel.find("#FF0000"), std::string::npos) << pixel;
  // Asking it to close changes nothing.
  Keys(popup, {"alt+F4"});

  // The runtime exits with 0 after the installer. The fresh start's main window belongs to a new
  // process, so it is searched with pid 0 for up to 20 seconds.
  EXPECT_EQ(p.WaitExit(30), 0);
  EXPECT_FALSE(WaitWindow("Kru Test App", 0, 20).empty());
  // The installer copied out of the archive is deleted after use.
  EXPECT_FALSE(fs::exists(DataDir("kru.test.app") + "WebView2Installer.exe"));

  // The engine's environment, as the installer (a child of the runtime) saw it.
  const std::string env = ReadAll(dir_ + "/installer.env");
  EXPECT_NE(env.find("WEBVIEW2_USER_DATA_FOLDER=" + DataDir("kru.test.app") + "Win64/\n"),
            std::string::npos);
  EXPECT_NE(env.find("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=--disable-logging "
                     "--disable-features=RendererCodeIntegrity "
                     "--enable-features=msSpeechRecognition "
                     "--autoplay-policy=no-user-gesture-required\n"),
            std::string::npos);
  EXPECT_EQ(env.find("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"), std::string::npos);
  EXPECT_EQ(env.find("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"), std::string::npos);
}

TEST_F(StartupUi, TheLoaderInTheDataFolderIsAlwaysTheArchivesOwn) {
  const std::string elsewhere = dir_ + "/elsewhere.so";
  fs::copy_file(kEmptyLoader, elsewhere);
  // The larger of two libraries, and the other grown to its size and forged to its CRC-32.
  const bool emptyIsLarger = fs::file_size(kEmptyLoader) >= fs::file_size(kGoodLoader);
  std::string archived =
      ReadAll(emptyIsLarger ? kEmptyLoader : kGoodLoader) + std::string(64, '\0');
  std::string forged = ReadAll(emptyIsLarger ? kGoodLoader : kEmptyLoader);
  forged.resize(archived.size());
  ForgeCrc32(forged, Crc32(archived));
  ASSERT_EQ(Crc32(forged), Crc32(archived));
  const std::string archivedPath = dir_ + "/archived.so";
  std::ofstream(archivedPath, std::ios::binary) << archived;
  const struct {
    const char* what;
    std::string inArchive;
    std::function<void(const std::string& path)> plant;
    const char* firstWindow;
  } rows[] = {
      {"a working loader where the archive's reports no engine", kEmptyLoader,
       [](const std::string& path) { fs::copy_file(kGoodLoader, path); }, "Confirm"},
      {"a damaged loader", kGoodLoader,
       [](const std::string& path) { std::ofstream(path) << "damaged"; }, "Kru Test App"},
      {"a link to another library", kGoodLoader,
       [&](const std::string& path) { fs::create_symlink(elsewhere, path); }, "Kru Test App"},
      // What cannot be replaced is never loaded.
      {"a folder in its place", kGoodLoader,
       [](const std::string& path) { fs::create_directory(path); }, "Error"},
      {"another library of the same size and CRC-32", archivedPath,
       [&](const std::string& path) { std::ofstream(path, std::ios::binary) << forged; },
       emptyIsLarger ? "Confirm" : "Kru Test App"},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh identifier per row gives each start its own data folder and keeps rows clear of the
    // single-instance rule.
    const std::string id = "kru.test.loader" + std::to_string(++n);
    fs::create_directories(DataDir(id) + "Win64");
    const std::string loader = DataDir(id) + "Win64/WebView2LoaderWin64.dll";
    row.plant(loader);
    TProcess& p = Start(Package("[App]\nID=" + id + "\nName=Kru Test App\nDirName=app\n",
                                {{"WebView2LoaderWin64.dll", row.inArchive}}));
    EXPECT_FALSE(WaitWindow(row.firstWindow, p.Pid()).empty());
    // Exactly one of the three windows is up, so the start did not go on past the first.
    EXPECT_TRUE(FindWindows("(Confirm|Kru Test App|Error)", p.Pid()).size() == 1);
    EXPECT_FALSE(fs::is_symlink(loader));
    // A folder left in place has no contents to compare.
    if (!fs::is_directory(loader)) {
      EXPECT_TRUE(ReadAll(loader) == ReadAll(row.inArchive));  // binary: no dump
    }
    // A data folder found open to others is made private.
    EXPECT_EQ(fs::status(DataDir(id)).permissions() & fs::perms::all, fs::perms::owner_all);
    processes_.pop_back();
  }
  // The link's target was not written through.
  EXPECT_TRUE(ReadAll(elsewhere) == ReadAll(kEmptyLoader));
}

TEST_F(StartupUi, ADamagedEngineEntryIsReportedAndNeverLoaded) {
  const std::string exe = dir_ + "/damaged-entry";
  fs::copy_file(kRuntime, exe);
  const std::string zip = exe + ".zip";
  {
    // The archive is built by hand with the archive password, one byte of the stored loader is
    // flipped, and the archive is appended to a copy of the runtime that is then made executable.
    TZipWriter writer(zip, ArchivePassword());
    writer.AddBytes("kru.ini", std::string_view(kBasicIni));
    writer.AddBytes("app/index.html", std::string_view("<html><body>hi</body></html>"));
    writer.AddFile("WebView2LoaderWin64.dll", kGoodLoader);
    writer.Finish();
  }
  DamageEntry(zip, "WebView2LoaderWin64.dll");
  TExeUtils().AppendZipToExe(zip, exe);
  fs::permissions(exe, static_cast<fs::perms>(0755), fs::perm_options::replace);
  // Twice: the first start must leave nothing behind that the second would load.
  for (int start = 0; start < 2; ++start) {
    TProcess& p = Start(exe);
    const std::string error = WaitWindow("Error", p.Pid());
    ASSERT_FALSE(error.empty()) << "start " << start;
    EXPECT_TRUE(FindWindows("Kru Test App|Confirm", p.Pid()).empty());
    EXPECT_FALSE(fs::exists(DataDir("kru.test.app") + "Win64/WebView2LoaderWin64.dll"));
    Keys(error, {"Return"});
    EXPECT_EQ(p.WaitExit(20), 0);
  }
}

TEST_F(StartupUi, AStartThatCannotGoOnKeepsWhatEarlierRunsLeft) {
  const std::string installer = dir_ + "/installer.sh";
  WriteExecutable(installer, "#!/bin/sh\nexit 1\n");
  // Unlike a declined installation in a fresh data folder, where the folder itself is deleted, a
  // folder that earlier runs filled keeps their files, page storage under Win64 included. Only
  // what this start copied out of the archive is removed.
  const std::string exe = Package(
      kBasicIni, {{"WebView2LoaderWin64.dll", kEmptyLoader}, {"WebView2Installer.exe", installer}});
  const std::string data = DataDir("kru.test.app");
  const std::string storage = data + "Win64/webkit/data/localstorage/kru-app_app_0.localstorage";
  const struct {
    const char* how;
    std::vector<std::string> keys;
  } rows[] = {{"installation declined", {"Tab", "Return"}}, {"installer fails", {"Return"}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    fs::create_directories(fs::path(storage).parent_path());
    std::ofstream(data + "notes.txt") << "written by an earlier run";
    std::ofstream(storage) << "stored by the page";
    TProcess& p = Start(exe);
    const std::string confirm = WaitWindow("Confirm", p.Pid());
    ASSERT_FALSE(confirm.empty());
    Keys(confirm, row.keys);
    const std::string error = WaitWindow("Error", p.Pid());
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(ReadAll(data + "notes.txt"), "written by an earlier run");
    EXPECT_EQ(ReadAll(storage), "stored by the page");
    // The copies of archive entries this start made are gone.
    EXPECT_FALSE(fs::exists(data + "Win64/WebView2LoaderWin64.dll"));
    EXPECT_FALSE(fs::exists(data + "WebView2Installer.exe"));
    Keys(error, {"Return"});
    EXPECT_EQ(p.WaitExit(20), 0);
  }
}

TEST_F(StartupUi, SettingsThePlatformCannotCarryOutEndWithAMessage) {
  std::string longArguments;
  while (longArguments.size() < 200 * 1024) longArguments += "--enable-features=Kru ";
  const struct {
    const char* what;
    std::string id;
    std::string settings;
    std::map<std::string, std::string> env;
    bool refused;
  } rows[] = {
      {"browser arguments beyond what a started process may inherit",
       "kru.test.args",
       "WebviewArguments=" + longArguments + "\n",
       {},
       true},
      {"browser arguments of 100 KiB",
       "kru.test.args",
       "WebviewArguments=" + longArguments.substr(0, 100 * 1024) + "\n",
       {},
       false},
      {"an identifier too long to name a folder", std::string(300, 'i'), "", {}, true},
      {"a data folder that cannot be made",
       "kru.test.nofolder",
       "",
       {{"XDG_DATA_HOME", dir_ + "/home/a-file"}},
       true},
  };
  // Written before the rows run, so the XDG_DATA_HOME row finds a file where its folder would go.
  std::ofstream(dir_ + "/home/a-file") << "not a folder";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TProcess& p =
        Start(Package("[App]\nID=" + row.id + "\nName=Kru Test App\nDirName=app\n" + row.settings),
              {}, row.env);
    if (!row.refused) {
      EXPECT_FALSE(WaitWindow("Kru Test App", p.Pid()).empty());
      processes_.pop_back();
      continue;
    }
    const std::string error = WaitWindow("Error", p.Pid());
    EXPECT_TRUE(FindWindows("Confirm", p.Pid()).empty());
    EXPECT_TRUE(FindWindows("Kru Test App", p.Pid()).empty());
    // When no message came, the process is ended so the remaining rows still run.
    if (error.empty()) {
      ADD_FAILURE() << "no message";
      processes_.pop_back();
      continue;
    }
    Keys(error, {"Return"});
    EXPECT_EQ(p.WaitExit(20), 0);
    std::error_code unusable;  // a name too long is no folder either
    EXPECT_FALSE(fs::exists(DataDir(row.id), unusable));
  }
}

TEST_F(StartupUi, InstallerThatFailsEndsWithAMessageAndDeletesTheDataFolder) {
  const std::string installer = dir_ + "/installer.sh";
  WriteExecutable(installer, "#!/bin/sh\nexit 1\n");
  const std::string exe = Package(
      kBasicIni, {{"WebView2LoaderWin64.dll", kEmptyLoader}, {"WebView2Installer.exe", installer}});
  const struct {
    const char* how;
    const char* refuse;
  } rows[] = {{"installer fails", ""}, {"elevation refused", "1"}};
  for (const auto& row : rows) {
    TProcess& p = Start(exe, {}, {{"FAKE_PKEXEC_REFUSE", row.refuse}});
    const std::string confirm = WaitWindow("Confirm", p.Pid());
    ASSERT_FALSE(confirm.empty()) << row.how;
    Keys(confirm, {"Return"});
    const std::string error = WaitWindow("Error", p.Pid());
    ASSERT_FALSE(error.empty()) << row.how;
    EXPECT_FALSE(fs::exists(DataDir("kru.test.app"))) << row.how;
    Keys(error, {"Return"});
    EXPECT_EQ(p.WaitExit(20), 0) << row.how;
  }
}

}  // namespace
}  // namespace kru
