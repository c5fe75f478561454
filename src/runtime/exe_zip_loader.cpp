#include "runtime/exe_zip_loader.h"

#include <cstdlib>

#include "platform/system/environment.h"
#include "platform/system/private_files.h"
#include "platform/system/single_instance.h"
#include "platform/ui/application.h"
#include "platform/ui/message_dialog.h"
#include "runtime/dev_session.h"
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
bool StartedBesideRunningInstance = false;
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

constexpr const char* kBrowserArgumentsVariable = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";

// What this start made in the data folder, so that a start that cannot go on takes away
// only that and keeps what earlier runs left there (the browser profile, the page's files).
bool DataFolderCreated = false;
bool Win64FolderCreated = false;

void RemoveWhatThisStartCreated() {
  if (DataFolderCreated) {
    TSysUtils::DeleteDirectory(AppDataDirPath);
    return;
  }
  // The copies of archive entries are made anew by every start.
  RemoveFile(AppDataDirPath + kInstallerEntry);
  if (Win64FolderCreated)
    TSysUtils::DeleteDirectory(AppWin64DirPath);
  else
    RemoveFile(WebView2LoaderPath);
}

[[noreturn]] void CleanUpAndFailWith(int messageIndex) {
  RemoveWhatThisStartCreated();
  FailWith(messageIndex);
}

// The whole content of an archive entry, its CRC checked; a missing entry gives an empty
// text. A damaged entry ends the start as a damaged archive does, taking away first what
// this start made.
std::string IntactEntry(const char* entry) {
  std::string content;
  if (ExeZip->FindFile(entry) >= 0 && !ExeZip->TryExtractToStream(entry, content)) {
    RemoveWhatThisStartCreated();
    throw EZipError(std::string("The application archive is damaged: its entry \"") + entry +
                    "\" cannot be read.");
  }
  return content;
}

// Makes `path` a private copy of the archive entry unless it holds exactly its content
// already, so that a stale, damaged or planted file is never loaded or run; when that cannot
// be done the start ends.
void RefreshEntryCopy(const char* entry, const std::string& path) {
  const std::string content = IntactEntry(entry);
  if (!FileHoldsExactly(path, content) && !ReplaceFileWith(path, content, 0700))
    CleanUpAndFailWith(8);
}

// Marks the folder as made by this start when it was; ends the start when it cannot exist.
bool EnsureDataFolder(const std::string& path) {
  const TFolderResult result = EnsurePrivateFolder(path);
  if (result == TFolderResult::Failed) CleanUpAndFailWith(8);
  return result == TFolderResult::Created;
}

// Settings the platform cannot carry out end the start with the "not valid" message, before
// anything is made: an identifier too long to name a folder, and browser arguments longer
// than one environment entry of the engine's processes may be.
void RefuseSettingsBeyondPlatformLimits(const std::string& dataRoot,
                                        const std::string& browserArguments) {
  if (AppFolderName(AppID).size() > MaxFileNameLength(dataRoot)) FailWith(5);
  const std::size_t entryLength =
      std::string_view(kBrowserArgumentsVariable).size() + 1 + browserArguments.size();
  if (entryLength > MaxEnvironmentEntryLength()) FailWith(5);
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
  if (answer != mrYes) CleanUpAndFailWith(8);
  const std::string installerPath = AppDataDirPath + kInstallerEntry;
  RefreshEntryCopy(kInstallerEntry, installerPath);

  auto form = std::make_unique<TEdgeInstallerForm>();
  form->SetColor(ColorToRGB(IniInt("InstallFormColor", static_cast<int>(0xFF00001A))));
  form->SetIndicatorColor(IniInt("InstallIndicatorColor", 1));
  form->SetIndicatorType(IniInt("InstallIndicatorType", 0));
  form->Show();
  Application.ProcessMessages();

  TSysUtils::ShellExecAsAdminAndWait(form->Handle(), installerPath, "/silent /install");

  if (TSysUtils::CheckEdgeIsInstalled(WebView2LoaderPath)) {
    RemoveFile(installerPath);
    TSysUtils::ShellExec(ParamStr(0), "");
    EndProcess();
  }
  form->Hide();
  CleanUpAndFailWith(9);
}

void AskForPassword() {
  const std::string password = ProjectINI->ReadString("App", "Password", "");
  // A project folder holds the password as written, which only packing turns into the
  // form the prompt compares with; its developer is not asked.
  if (password.empty() || DevRun) return;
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
  return StartedBesideRunningInstance && ParamCount() == 2;
}

void ShowStartupError(int messageIndex) {
  ShowCustomMessageDialog(GetLocalizedMessage(messageIndex), TMsgDlgType::mtError,
                          {TMsgDlgBtn::mbYes}, {GetLocalizedMessage(3)}, GetLocalizedMessage(1));
}

void LoadProjectINI() {
  // Every line costs far more held than written, so the file's size is bounded before it is
  // read (and again after, should the archive's record of it be false).
  const auto tooLarge = [](std::uint64_t size) {
    if (size > kMaxProjectIniSize)
      throw EZipError(
          "The application archive is damaged: its settings file is larger than 1 MiB.");
  };
  if (const auto size = ExeZip->ReadableSize("kru.ini")) tooLarge(*size);
  std::string text;
  ExeZip->ExtractToStream("kru.ini", text);
  tooLarge(text.size());
  ProjectINI->SetStrings(LoadTextLines(text));
}

void LoadExeZip() {
  ExeUtils = std::make_unique<TExeUtils>();
  ExeZip = std::make_unique<TZipArchive>();
  ProjectINI = std::make_unique<TMemIniFile>();
  ExeUtils->OnNoArchive = [](TExeUtils&) { FailWith(5); };

  if (ExeUtils->ExeHasAttachedStub()) {
    ExeZip->SetPassword(ArchivePassword());
    auto stream = std::make_shared<TBytes>();
    ExeUtils->GetZipFromExe(*stream);
    ExeZipStream = stream;
    ExeZip->SetStream(ExeZipStream);
  } else {
    // Only the bare runtime serves a project folder (kestrune run).
    DevRun = DevRunFromEnvironment();
    if (!DevRun) FailWith(5);
    ExeZip->OpenFolder(DevRun->ProjectDir, {{kLoaderEntry, DevRun->LoaderPath}});
  }
  LoadProjectINI();

  AppID = ProjectINI->ReadString("App", "ID", "");
  AppName = ProjectINI->ReadString("App", "Name", "");
  AppDirName = ProjectINI->ReadString("App", "DirName", "");
  AppIndexHtml = ProjectINI->ReadString("App", "IndexHtml", "index.html");
  if (AppID.empty() || AppName.empty() || AppDirName.empty()) EndProcess();

  const std::string theme = ProjectINI->ReadString("App", "Theme", "Windows");
  if (theme != "Windows" && OnApplyStartupTheme) OnApplyStartupTheme(theme);
  if (OnRemoveStyledMenuHook) OnRemoveStyledMenuHook();

  const std::string dataRoot = TSysUtils::GetLocalAppDataDirPath();
  const std::string arguments = ProjectINI->ReadString("App", "WebviewArguments", "");
  RefuseSettingsBeyondPlatformLimits(dataRoot, arguments);

  AppDataDirPath = dataRoot + AppFolderName(AppID) + "/";
  AppWin64DirPath = AppDataDirPath + "Win64/";
  WebView2LoaderPath = AppWin64DirPath + kLoaderEntry;
  DataFolderCreated = EnsureDataFolder(AppDataDirPath);
  Win64FolderCreated = EnsureDataFolder(AppWin64DirPath);
  RefreshEntryCopy(kLoaderEntry, WebView2LoaderPath);

  SetEnvironmentValue("WEBVIEW2_USER_DATA_FOLDER", AppWin64DirPath);
  SetEnvironmentValue(kBrowserArgumentsVariable,
                      IsBlank(arguments) ? kDefaultBrowserArguments : arguments);
  RemoveEnvironmentValue("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
  RemoveEnvironmentValue("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE");

  if (!TSysUtils::CheckEdgeIsInstalled(WebView2LoaderPath)) RunInstallationFlow();

  // Secondary windows are started by a running instance, past its password; without one
  // the same command line is an ordinary start.
  StartedBesideRunningInstance =
      ParamCount() >= 1 && ParamStr(1) == AppID && JoinSingleInstanceLockIfHeld(AppID);
  if (StartedBesideRunningInstance) return;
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
