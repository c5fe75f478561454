#include "runtime/exe_zip_loader.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/ui/application.h"
#include "platform/ui/message_dialog.h"
#include "runtime/edge_installer_form.h"
#include "runtime/localized_messages.h"
#include "runtime/require_password_form.h"
#include "shared/archive/calculations.h"
#include "shared/browser/edge_ex.h"
#include "shared/system/command_line.h"
#include "shared/system/sys_utils.h"

namespace kru {

std::unique_ptr<TExeUtils> ExeUtils;
std::unique_ptr<TZipArchive> ExeZip;
std::shared_ptr<const TBytes> ExeZipStream;
std::unique_ptr<TMemIniFile> ProjectINI;
std::string AppID;
std::string AppName;
std::string AppDirName;
std::string AppIndexHtml;
std::string AppDataDirPath;
std::string AppWin64DirPath;
std::function<void(const std::string&)> OnApplyStartupTheme;
std::function<void()> OnRemoveStyledMenuHook;

namespace {

constexpr const char* kLoaderEntry = "WebView2LoaderWin64.dll";
constexpr const char* kInstallerEntry = "WebView2Installer.exe";
constexpr const char* kDefaultBrowserArguments =
    "--disable-logging --disable-features=RendererCodeIntegrity "
    "--enable-features=msSpeechRecognition --autoplay-policy=no-user-gesture-required";

[[noreturn]] void EndProcess() {
  std::fflush(nullptr);
  std::exit(0);
}

[[noreturn]] void FailWith(int messageIndex) {
  ShowStartupError(messageIndex);
  EndProcess();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Creates the file (private to the user) and writes the archive entry into it; a missing
// entry leaves an empty file.
void ExtractEntryToNewFile(const std::string& entry, const std::string& path, mode_t mode) {
  TBytes content;
  ExeZip->ExtractToStream(entry, content);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

bool IsBlank(const std::string& text) {
  for (unsigned char c : text)
    if (c > 32) return false;
  return true;
}

int IniInt(const char* key, int def) {
  return ProjectINI->ReadInteger("App", key, def);
}

[[noreturn]] void RunInstallationFlow() {
  if (!ProjectINI->ReadBool("App", "EdgeInstaller", true)) FailWith(6);
  // Without a display nobody can be asked; that is no answer, so nothing is deleted.
  if (!Application.Initialize()) EndProcess();
  const int answer = ShowCustomMessageDialog(GetLocalizedMessage(7), TMsgDlgType::mtConfirmation,
                                             {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel},
                                             {GetLocalizedMessage(3), GetLocalizedMessage(4)},
                                             GetLocalizedMessage(2));
  if (answer != mrYes) {
    TSysUtils::DeleteDirectory(AppDataDirPath);
    FailWith(8);
  }
  const std::string installerPath = AppDataDirPath + kInstallerEntry;
  if (!FileExists(installerPath)) ExtractEntryToNewFile(kInstallerEntry, installerPath, 0700);

  auto form = std::make_unique<TEdgeInstallerForm>();
  form->SetColor(ColorToRGB(IniInt("InstallFormColor", static_cast<int>(0xFF00001A))));
  form->SetIndicatorColor(IniInt("InstallIndicatorColor", 1));
  form->SetIndicatorType(IniInt("InstallIndicatorType", 0));
  form->Show();
  Application.ProcessMessages();

  TSysUtils::ShellExecAsAdminAndWait(form->Handle(), installerPath, "/silent /install");

  if (TSysUtils::CheckEdgeIsInstalled(WebView2LoaderPath)) {
    if (FileExists(installerPath)) g_unlink(installerPath.c_str());
    TSysUtils::ShellExec(ParamStr(0), "");
    EndProcess();
  }
  form->Hide();
  TSysUtils::DeleteDirectory(AppDataDirPath);
  FailWith(9);
}

void AskForPassword() {
  const std::string password = ProjectINI->ReadString("App", "Password", "");
  if (password.empty()) return;
  if (!Application.Initialize()) EndProcess();  // nobody could type it
  auto form = std::make_unique<TRequirePasswordForm>();
  form->SetCaption(AppName);
  form->SetPassword(password);
  if (form->ShowModal() != mrOk) EndProcess();
}

}  // namespace

std::string AppFolderName(const std::string& id) {
  if (id == ".") return "%2E";
  if (id == "..") return "%2E%2E";
  std::string name;
  for (char c : id) {
    if (c == '%')
      name += "%25";
    else if (c == '/')
      name += "%2F";
    else
      name += c;
  }
  return name;
}

bool IsSecondaryWindowCommandLine() {
  return ParamCount() == 2 && ParamStr(1) == AppID;
}

void ShowStartupError(int messageIndex) {
  ShowCustomMessageDialog(GetLocalizedMessage(messageIndex), TMsgDlgType::mtError,
                          {TMsgDlgBtn::mbYes}, {GetLocalizedMessage(3)}, GetLocalizedMessage(1));
}

void LoadProjectINI() {
  std::string text;
  ExeZip->ExtractToStream("kru.ini", text);
  ProjectINI->SetStrings(LoadTextLines(text));
}

void LoadExeZip() {
  ExeUtils = std::make_unique<TExeUtils>();
  ExeZip = std::make_unique<TZipArchive>();
  ProjectINI = std::make_unique<TMemIniFile>();
  ExeUtils->OnNoArchive = [](TExeUtils&) { FailWith(5); };

  if (!ExeUtils->ExeHasAttachedStub()) FailWith(5);
  ExeZip->SetPassword(ArchivePassword());
  auto stream = std::make_shared<TBytes>();
  ExeUtils->GetZipFromExe(*stream);
  ExeZipStream = stream;
  ExeZip->SetStream(ExeZipStream);
  LoadProjectINI();

  AppID = ProjectINI->ReadString("App", "ID", "");
  AppName = ProjectINI->ReadString("App", "Name", "");
  AppDirName = ProjectINI->ReadString("App", "DirName", "");
  AppIndexHtml = ProjectINI->ReadString("App", "IndexHtml", "index.html");
  if (AppID.empty() || AppName.empty() || AppDirName.empty()) EndProcess();

  const std::string theme = ProjectINI->ReadString("App", "Theme", "Windows");
  if (theme != "Windows" && OnApplyStartupTheme) OnApplyStartupTheme(theme);
  if (OnRemoveStyledMenuHook) OnRemoveStyledMenuHook();

  AppDataDirPath = TSysUtils::GetLocalAppDataDirPath() + AppFolderName(AppID) + "/";
  g_mkdir_with_parents(AppDataDirPath.c_str(), 0700);
  AppWin64DirPath = AppDataDirPath + "Win64/";
  WebView2LoaderPath = AppWin64DirPath + kLoaderEntry;
  g_mkdir_with_parents(AppWin64DirPath.c_str(), 0700);
  if (!FileExists(WebView2LoaderPath))
    ExtractEntryToNewFile(kLoaderEntry, WebView2LoaderPath, 0700);

  g_setenv("WEBVIEW2_USER_DATA_FOLDER", AppWin64DirPath.c_str(), TRUE);
  const std::string arguments = ProjectINI->ReadString("App", "WebviewArguments", "");
  g_setenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
           IsBlank(arguments) ? kDefaultBrowserArguments : arguments.c_str(), TRUE);
  g_unsetenv("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
  g_unsetenv("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE");

  if (!TSysUtils::CheckEdgeIsInstalled(WebView2LoaderPath)) RunInstallationFlow();

  if (ParamCount() >= 1 && ParamStr(1) == AppID) return;
  AskForPassword();
}

void FreeExeZip() {
  ExeZip.reset();
  ExeUtils.reset();
  ProjectINI.reset();
  ExeZipStream.reset();
  AppID.clear();
  AppName.clear();
  AppDirName.clear();
  AppIndexHtml.clear();
  AppDataDirPath.clear();
  AppWin64DirPath.clear();
}

}  // namespace kru
