#include "runtime/main_form.h"

#include <utility>

#include "platform/system/main_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/window_icon.h"
#include "runtime/dev_session.h"
#include "runtime/downloads.h"
#include "runtime/exe_zip_loader.h"
#include "shared/archive/zip_archive.h"
#include "shared/bridge/bridge_glue.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/browser/browser_form.h"
#include "shared/browser/browser_hosting.h"
#include "shared/exe_resources/app_icon.h"
#include "shared/exe_resources/exe_resources.h"
#include "shared/system/command_line.h"

namespace kru {

TMainForm* MainForm = nullptr;

TMainForm::TMainForm() {
  FormCreate();
}

TMainForm::~TMainForm() {
  FSelf.reset();
  FreeBrowser();
}

void TMainForm::FormCreate() {
  FCanClose = false;
  SetColor(0xFFFFFF);
  CreateBrowser();

  SetCaption(AppName);
  Application.SetTitle(AppName);
  ShowAppIcon();
  const auto read = [](const char* key, int def) {
    return ProjectINI->ReadInteger("App", key, def);
  };
  SetBounds(read("Left", 50), read("Top", 50), read("Width", 800), read("Height", 600));
  SetConstraints(read("MaxWidth", 0), read("MaxHeight", 0), read("MinWidth", 0),
                 read("MinHeight", 0));
  SetPosition(read("WindowPosition", 0) == 0 ? TPosition::poDesktopCenter
                                             : TPosition::poDefaultPosOnly);
  if (read("WindowStyle", 0) == 1) {
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetWindowState(TWindowState::wsMaximized);
    FInFullscreen = true;
    FBrowserExternalModule->SetInFullscreen(true);
  } else {
    const int border = read("WindowBorder", 2);
    if (border >= 0 && border <= 5) SetBorderStyle(static_cast<TFormBorderStyle>(border));
    const int state = read("WindowState", 0);
    if (state == 0) SetWindowState(TWindowState::wsNormal);
    if (state == 1) SetWindowState(TWindowState::wsMaximized);
  }
  if (read("WindowOrder", 0) == 1) SetFormStyle(TFormStyle::fsStayOnTop);
}

// A package whose runtime has no resources of its own carries its icon in the archive; it
// becomes the icon of this window and of every later one (dialogs, the tray icon).
void TMainForm::ShowAppIcon() {
  if (!ExeZip || ExeZip->FindFile(kAppIconEntryName) < 0) return;
  const auto size = ExeZip->ReadableSize(kAppIconEntryName);
  if (!size || *size > kMaxIconFileSize) return;
  TBytes icon;
  if (ExeZip->TryExtractToStream(kAppIconEntryName, icon)) {
    SetApplicationIcon(Handle(), AppIconImages(icon));
  }
}

// The browser fills the client area; the bridge module answers its web messages.
void TMainForm::CreateBrowser() {
  FBrowserExternalModule = std::make_unique<TBrowserExternalModule>();
  FBrowserExternalModule->SetExeZip(ExeZip.get());

  // Only a window opened by a running instance starts on the page its command line names.
  const std::vector<std::string>& commandLine = CommandLineArgs();
  std::vector<std::string> arguments;
  if (IsSecondaryWindowCommandLine()) arguments.assign(commandLine.begin() + 1, commandLine.end());
  FBrowserForm = HostBrowserForm(ClientArea(), ExeZip.get(), *ProjectINI, AppDirName, AppID,
                                 AppIndexHtml, arguments);
  FStartPageURL = FBrowserForm->StartPageURL();

  ConnectBrowserExternalModule(*FBrowserExternalModule, *this, *FBrowserForm);
  FDevelopment = ApplyDevelopmentSwitches(*FBrowserForm, *FBrowserExternalModule,
                                          IsSecondaryWindowCommandLine());
  FBrowserForm->EdgeBrowser().OnDocumentTitleChanged = [this](TCustomEdgeBrowser&,
                                                              const std::string& title) {
    EdgeBrowserDocumentTitleChanged(title);
  };
  HandleDownloads(FBrowserForm->EdgeBrowser(), Handle(), AppName, DownloadModeSetting(*ProjectINI));
  FBrowserExternalModule->SetProjectINI(ProjectINI.get());
  FBrowserExternalModule->OnAppCloseRequest = [this](TBrowserExternalModule&) {
    // The module is still running its dispatcher: close once it has returned.
    RunWhenIdle([this] { BrowserExternalModuleAppCloseRequest(); });
  };

  ExecuteScriptInPage = [this](const std::string& script) {
    if (FBrowserForm) FBrowserForm->EdgeBrowser().ExecuteScript(script);
  };
  TopDocumentIsForeign = [this] {
    if (!FBrowserForm || !FBrowserExternalModule) return false;
    const std::string url = FBrowserForm->EdgeBrowser().LocationURL();
    return !url.empty() && !FBrowserExternalModule->HasNativeAccess(url);
  };
  PingTopDocument = [this](std::function<void(bool)> done) {
    if (!FBrowserForm) return;
    FBrowserForm->EdgeBrowser().ExecuteScript(
        "true", [done = std::move(done)](HRESULT errorCode, const std::string& json) {
          done(Succeeded(errorCode) && json == "true");
        });
  };
}

void TMainForm::FreeBrowser() {
  StopCloseQueryTimer();
  ExecuteScriptInPage = nullptr;
  TopDocumentIsForeign = nullptr;
  PingTopDocument = nullptr;
  FDevelopment.reset();
  FBrowserExternalModule.reset();
  FBrowserForm.reset();
}

// Only an application document can answer the close query: a window showing another
// site, or whose page is gone, would otherwise never close. Such a window closes as if
// the page had agreed.
void TMainForm::DoCloseQuery(bool& canClose) {
  if (!FCanClose && TopDocumentIsForeign && TopDocumentIsForeign()) FCanClose = true;
  canClose = FCanClose;
  if (!FCanClose) {
    AskPageToClose();
  } else if (ExecuteScriptInPage) {
    ExecuteScriptInPage("kru.events.onCloseQuery();");
  }
  TForm::DoCloseQuery(canClose);
}

// The page decides, once it has shown that it got the query: a script run just before
// the query answers as soon as the document runs scripts, before the page's handler can
// block (a confirm() waiting for the user). Without that answer in time, the window
// closes.
void TMainForm::AskPageToClose() {
  if (PingTopDocument) {
    std::weak_ptr<TMainForm*> weak = FSelf;
    if (FCloseQueryTimer == 0) {
      FCloseQueryTimer = RunAfter(kCloseQueryAnswerMs, [weak] {
        if (const auto self = weak.lock()) {
          (*self)->FCloseQueryTimer = 0;
          (*self)->CloseUnanswered();
        }
      });
    }
    PingTopDocument([weak](bool ran) {
      const auto self = weak.lock();
      if (!self) return;
      if (ran) {
        (*self)->StopCloseQueryTimer();
      } else {
        // Idle: the answer may come while the engine is still inside its own call.
        RunWhenIdle([weak] {
          if (const auto alive = weak.lock()) (*alive)->CloseUnanswered();
        });
      }
    });
  }
  if (ExecuteScriptInPage) ExecuteScriptInPage("kru.events.onCloseQuery();");
}

void TMainForm::CloseUnanswered() {
  StopCloseQueryTimer();
  if (FCanClose || !FBrowserForm) return;
  FCanClose = true;
  Close();
}

void TMainForm::StopCloseQueryTimer() {
  CancelRunAfter(std::exchange(FCloseQueryTimer, 0));
}

void TMainForm::DoClose() {
  TForm::DoClose();
  FreeBrowser();
  if (OnFreeBrowser) OnFreeBrowser();
}

void TMainForm::BrowserExternalModuleAppCloseRequest() {
  FCanClose = true;
  Close();
}

void TMainForm::EdgeBrowserDocumentTitleChanged(const std::string& documentTitle) {
  if (ProjectINI->ReadBool("App", "DynamicAppTitle", false)) SetCaption(documentTitle);
}

}  // namespace kru
