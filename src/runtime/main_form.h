#pragma once
// The one top-level window of a packaged application: geometry and style from kru.ini,
// the start page, and the close handshake with the page.

#include <functional>
#include <memory>
#include <string>

#include "forms/win11_forms.h"

namespace kru {

class TBrowserForm;
class TBrowserExternalModule;
class TDevelopmentHooks;

class TMainForm : public TForm {
 public:
  // Applies the settings (FormCreate); ProjectINI and the start-up values must be loaded.
  TMainForm();
  ~TMainForm() override;

  // The page's start URL: the secondary window's URL argument, else "file:///" + AppIndexHtml.
  const std::string& StartPageURL() const { return FStartPageURL; }
  // True when the window started full screen (WindowStyle 1).
  bool InFullscreen() const { return FInFullscreen; }
  bool CanClose() const { return FCanClose; }

  // Runs a script in the current page, without waiting. Tests replace it.
  std::function<void(const std::string& script)> ExecuteScriptInPage;
  // Runs when the form closes for good, after the browser and the bridge are freed.
  std::function<void()> OnFreeBrowser;
  // Whether the top document is known not to be the application's (another site, an error
  // page): nothing there may answer the close query. Tests replace it.
  std::function<bool()> TopDocumentIsForeign;
  // Runs a script that does nothing in the top document and reports whether it ran; a
  // document that is gone or whose process ended never reports true. Tests replace it.
  std::function<void(std::function<void(bool ran)> done)> PingTopDocument;

  // How long the top document has to show that it got the close query before the window
  // closes without it.
  static constexpr unsigned kCloseQueryAnswerMs = 5000;

  TBrowserForm* BrowserForm() const { return FBrowserForm.get(); }
  TBrowserExternalModule* BrowserExternalModule() const { return FBrowserExternalModule.get(); }

  // The page agreed to close (kru.app.close()): close for good.
  void BrowserExternalModuleAppCloseRequest();
  // The page's title changed; follows it when App/DynamicAppTitle is set.
  void EdgeBrowserDocumentTitleChanged(const std::string& documentTitle);

 protected:
  void DoCloseQuery(bool& canClose) override;
  void DoClose() override;

 private:
  void FormCreate();
  void CreateBrowser();
  void ShowAppIcon();
  void FreeBrowser();
  void AskPageToClose();
  void CloseUnanswered();
  void StopCloseQueryTimer();

  bool FCanClose = false;
  bool FInFullscreen = false;
  std::string FStartPageURL;
  std::unique_ptr<TBrowserExternalModule> FBrowserExternalModule;
  std::unique_ptr<TBrowserForm> FBrowserForm;
  std::unique_ptr<TDevelopmentHooks> FDevelopment;
  unsigned FCloseQueryTimer = 0;
  // Callbacks that may outlive the form hold this weakly.
  std::shared_ptr<TMainForm*> FSelf = std::make_shared<TMainForm*>(this);
};

extern TMainForm* MainForm;

}  // namespace kru
