// The runtime's start-up as a person meets it: real windows under Xvfb and openbox,
// keys sent with xdotool, state read with xprop and xwininfo.

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "shared/security/app_password.h"
#include "support/startup_fixture.h"

namespace kru {
namespace {

using namespace test;

constexpr const char* kBasicIni = "[App]\nID=kru.test.app\nName=Kru Test App\nDirName=app\n";

TEST_F(StartupUi, BareRuntimeShowsTheNotValidMessageInTheUsersLanguage) {
  const struct {
    const char* lang;
    const char* title;
  } rows[] = {{"fr_FR.UTF-8", "Erreur"}, {"it_IT", "Errore"}, {"pt_BR.UTF-8", "Error"}};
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
  std::ofstream(exe, std::ios::app | std::ios::binary) << "this is no zip archive at all";
  TProcess& p = Start(exe);
  const std::string dialog = WaitWindow("Error", p.Pid());
  ASSERT_FALSE(dialog.empty());
  Keys(dialog, {"Return"});
  EXPECT_EQ(p.WaitExit(20), 0);
}

TEST_F(StartupUi, SecondPlainStartEndsWhileTheFirstRunsButASecondaryWindowPasses) {
  const std::string exe = Package(kBasicIni);
  TProcess& first = Start(exe);
  ASSERT_FALSE(WaitWindow("Kru Test App", first.Pid()).empty());

  TProcess& second = Start(exe);
  EXPECT_EQ(second.WaitExit(20), 0);
  // Differing only in case, the identifier means nothing: still the plain rule.
  TProcess& third = Start(exe, {"KRU.TEST.APP", "file:///other.html"});
  EXPECT_EQ(third.WaitExit(20), 0);

  TProcess& secondary = Start(exe, {"kru.test.app", "file:///other.html"});
  EXPECT_FALSE(WaitWindow("Kru Test App", secondary.Pid()).empty());
  EXPECT_TRUE(first.Running());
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
    const std::string exe = Package(std::string(kBasicIni) + "Password=" + row.stored + "\n");
    TProcess& p = Start(exe);
    const std::string prompt = WaitWindow("Kru Test App", p.Pid());
    ASSERT_FALSE(prompt.empty()) << row.form;
    EXPECT_NE(Prop(prompt, "_NET_WM_WINDOW_TYPE").find("DIALOG"), std::string::npos);

    Type(prompt, "open sesame");
    // Every key release has been checked once both checks of the hashed form are done.
    EXPECT_FALSE(WaitUntil([&] { return FindWindows("Kru Test App", p.Pid()).empty(); }, 2.5))
        << row.form;
    Keys(prompt, {"ctrl+a", "BackSpace"});
    Type(prompt, "Open Sesame");
    // The prompt goes, the main window comes.
    std::string main;
    ASSERT_TRUE(WaitUntil(
        [&] {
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

TEST_F(StartupUi, OnlyTheApplicationsOwnIdentifierSkipsThePassword) {
  const std::string exe = Package(std::string(kBasicIni) + "Password=x\n");
  const struct {
    std::vector<std::string> args;
    bool prompt;
  } rows[] = {{{"kru.test.app"}, false},
              {{"kru.test.app", "file:///x.html"}, false},
              {{"kru.test.app", "a", "b"}, false},
              {{"KRU.TEST.APP"}, true},
              {{"other", "kru.test.app"}, true}};
  for (const auto& row : rows) {
    TProcess& p = Start(exe, row.args);
    const std::string w = WaitWindow("Kru Test App", p.Pid());
    ASSERT_FALSE(w.empty()) << row.args[0];
    // The prompt is a small dialog, the main window a large normal one.
    EXPECT_EQ(Geometry(w).Width < 700, row.prompt) << row.args[0];
    processes_.pop_back();
  }
}

TEST_F(StartupUi, EngineMissingWithoutInstallerEndsWithAMessage) {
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
  // The installer swaps the loader for one that reports a version, after a moment.
  const std::string installer = dir_ + "/installer.sh";
  WriteExecutable(installer,
                  "#!/bin/sh\n[ \"$1 $2\" = \"/silent /install\" ] || exit 9\n"
                  "env > '" +
                      dir_ +
                      "/installer.env'\nsleep 1\n"
                      "cp '" +
                      kGoodLoader +
                      "' \"$WEBVIEW2_USER_DATA_FOLDER/new.so\"\n"
                      "mv \"$WEBVIEW2_USER_DATA_FOLDER/new.so\" "
                      "\"$WEBVIEW2_USER_DATA_FOLDER/WebView2LoaderWin64.dll\"\n");
  const std::string exe =
      Package(std::string(kBasicIni) + "InstallFormColor=0x0000FF\n",
              {{"WebView2LoaderWin64.dll", kEmptyLoader}, {"WebView2Installer.exe", installer}});
  extra_titles_.push_back("Kru Test App");
  TProcess& p = Start(exe, {},
                      {{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "/inherited"},
                       {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "1"}});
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

  EXPECT_EQ(p.WaitExit(30), 0);
  EXPECT_FALSE(WaitWindow("Kru Test App", 0, 20).empty());
  EXPECT_FALSE(fs::exists(DataDir("kru.test.app") + "WebView2Installer.exe"));

  // The engine's environment, as the installer (a child of the runtime) saw it.
  const std::string env = ReadAll(dir_ + "/installer.env");
  EXPECT_NE(env.find("WEBVIEW2_USER_DATA_FOLDER=" + DataDir("kru.test.app") + "Win64/\n"),
            std::string::npos);
  EXPECT_NE(env.find("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=--disable-logging "
                     "--disable-web-security --disable-features=RendererCodeIntegrity "
                     "--enable-features=msSpeechRecognition "
                     "--autoplay-policy=no-user-gesture-required\n"),
            std::string::npos);
  EXPECT_EQ(env.find("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"), std::string::npos);
  EXPECT_EQ(env.find("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"), std::string::npos);
}

TEST_F(StartupUi, AnExistingLoaderIsUsedUnchanged) {
  // The archive's loader reports no engine, the one already in the data folder does.
  fs::create_directories(DataDir("kru.test.app") + "Win64");
  const std::string loader = DataDir("kru.test.app") + "Win64/WebView2LoaderWin64.dll";
  fs::copy_file(kGoodLoader, loader);
  const std::string before = ReadAll(loader);
  TProcess& p = Start(Package(kBasicIni, {{"WebView2LoaderWin64.dll", kEmptyLoader}}));
  EXPECT_FALSE(WaitWindow("Kru Test App", p.Pid()).empty());
  EXPECT_TRUE(FindWindows("Confirm", p.Pid()).empty());
  EXPECT_EQ(ReadAll(loader), before);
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
