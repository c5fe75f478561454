#include "runtime/main_form.h"

#include "platform/ui/application.h"
#include "runtime/exe_zip_loader.h"
#include "shared/system/command_line.h"

namespace kru {

TMainForm* MainForm = nullptr;

TMainForm::TMainForm() {
  FormCreate();
}

void TMainForm::FormCreate() {
  FCanClose = false;
  SetColor(0xFFFFFF);

  SetCaption(AppName);
  Application.SetTitle(AppName);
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
  } else {
    const int border = read("WindowBorder", 2);
    if (border >= 0 && border <= 5) SetBorderStyle(static_cast<TFormBorderStyle>(border));
    const int state = read("WindowState", 0);
    if (state == 0) SetWindowState(TWindowState::wsNormal);
    if (state == 1) SetWindowState(TWindowState::wsMaximized);
  }
  if (read("WindowOrder", 0) == 1) SetFormStyle(TFormStyle::fsStayOnTop);

  if (IsSecondaryWindowCommandLine())
    FStartPageURL = ParamStr(2);
  else
    FStartPageURL = "file:///" + AppIndexHtml;
}

void TMainForm::DoCloseQuery(bool& canClose) {
  canClose = FCanClose;
  if (ExecuteScriptInPage) ExecuteScriptInPage("kru.events.onCloseQuery();");
  TForm::DoCloseQuery(canClose);
}

void TMainForm::DoClose() {
  TForm::DoClose();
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
