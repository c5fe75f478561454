/*
 * Builds the runtime browser form, places it filling the client area, and sets it up from the
 * project's App settings and the archive's webview script.
 */
#include "shared/browser/browser_hosting.h"

#include "shared/archive/zip_archive.h"
#include "shared/settings/mem_ini_file.h"

namespace kru {

std::string StartPageURLFor(const std::vector<std::string>& arguments, const std::string& appID,
                            const std::string& appIndexHtml) {
  if (arguments.size() == 2 && arguments[0] == appID) return arguments[1];
  return "file:///" + appIndexHtml;
}

std::unique_ptr<TBrowserForm> HostBrowserForm(TNativeWidget clientArea, const TZipArchive* exeZip,
                                              const TMemIniFile& projectINI,
                                              const std::string& appDirName,
                                              const std::string& appID,
                                              const std::string& appIndexHtml,
                                              const std::vector<std::string>& arguments) {
  auto form = std::make_unique<TBrowserForm>();
  PlaceFilling(clientArea, form->Widget());
  form->SetExeZip(exeZip);
  form->SetIsRuntime(true);
  form->SetAppDirName(appDirName);
  form->SetHandleRequests(true);
  form->SetRuntimeAppID(appID);
  form->SetWithExternal(true);
  form->SetAllowDebug(projectINI.ReadBool("App", "AllowDebug", false));
  form->SetAllowZoom(projectINI.ReadBool("App", "AllowZoom", false));
  form->SetAllowContextMenu(projectINI.ReadBool("App", "AllowContextMenu", false));
  form->SetAllowNavigateAway(projectINI.ReadBool("App", "AllowNavigateAway", false));
  form->SetMaxWindows(projectINI.ReadInteger("App", "MaxWindows", 16));
  std::string script;
  // Without an archive the script stays empty, and DocumentScript then skips it as blank.
  if (exeZip) exeZip->ExtractToStream("kru-webviewjs", script);
  form->SetWebviewJavascript(script);
  form->SetAppIndexHtml(appIndexHtml);
  // An application that routes with the History API starts at its root, so that its
  // router sees "/" as a development server would show it.
  const bool historyFallback = projectINI.ReadBool("App", "HistoryFallback", false);
  form->SetHistoryFallback(historyFallback);
  form->SetStartPageURL(StartPageURLFor(arguments, appID, historyFallback ? "" : appIndexHtml));
  return form;
}

}  // namespace kru
