/*
 * Turns the App/Downloads setting into a mode and installs one download handler per browser that
 * applies it to every download the engine starts. Never cancels the download. Folder picks an
 * unused name in the user's downloads folder without asking. Ask runs a save dialog that the
 * handler shares for the browser's life. FreeFileName tests names with symlink_status, so a
 * dangling link also counts as taken.
 */
#include "runtime/downloads.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/system/user_folders.h"
#include "platform/ui/file_dialogs.h"
#include "shared/browser/edge_ex.h"
#include "shared/settings/mem_ini_file.h"
#include "shared/strings/text_utils.h"
#include "shared/strings/utf8_path.h"

namespace kru {

TDownloadMode DownloadModeSetting(const TMemIniFile& settings) {
  // Case is ignored, so "Folder" works, and a missing key reads as ask.
  const std::string mode = AsciiLowerCase(settings.ReadString("App", "Downloads", "ask"));
  if (mode == "folder") return TDownloadMode::Folder;
  if (mode == "never") return TDownloadMode::Never;
  return TDownloadMode::Ask;
}

std::string FreeFileName(const std::string& folder, const std::string& suggested) {
  const std::filesystem::path name = PathFromUtf8(suggested);
  const std::string stem = Utf8FromPath(name.stem());
  const std::string extension = Utf8FromPath(name.extension());
  std::error_code error;
  // The folder is a plain prefix, so it must already end with a separator. For "report.pdf", with
  // report.pdf and "report (1).pdf" present, the loop returns "report (2).pdf"; an error while
  // testing a name counts as free.
  std::string candidate = folder + suggested;
  for (int n = 1;
       std::filesystem::exists(std::filesystem::symlink_status(PathFromUtf8(candidate), error));
       ++n) {
    candidate = folder + stem + " (" + std::to_string(n) + ")" + extension;
  }
  return candidate;
}

void HandleDownloads(TCustomEdgeBrowser& browser, TNativeWindow owner, const std::string& appName,
                     TDownloadMode mode) {
  // One dialog object for the browser's life: destroyed with the browser, it closes an open
  // dialog.
  auto dialog = std::make_shared<TFileDialog>(owner);
  browser.OnDownloadStarting = [dialog, appName, mode](TCustomEdgeBrowser&,
                                                       TDownloadStartingEventArgs& args) {
    ICoreWebView2DownloadStartingEventArgs* download = args.ArgsInterface();
    std::string suggested;
    download->get_SuggestedFileName(&suggested);
    if (mode == TDownloadMode::Never) {
      download->put_Cancel(true);
      return;
    }
    if (mode == TDownloadMode::Folder) {
      const std::string folder = UserDownloadsDirPath();
      std::error_code error;
      // A failure to create the folder is not checked here.
      std::filesystem::create_directories(PathFromUtf8(folder), error);
      download->put_ResultFilePath(FreeFileName(folder, suggested));
      return;
    }
    TFileDialogOptions options;
    options.Title = appName;
    options.FileName = suggested;
    options.OverwritePrompt = true;
    bool abandoned = false;
    std::optional<std::string> path;
    try {
      path = dialog->Run(TFileDialogKind::Save, options, abandoned);
    } catch (const std::exception&) {
      // A dialog for another download is open: this one is not asked twice at once.
    }
    // When abandoned is set, the download is neither cancelled nor given a path. Otherwise no
    // path, an empty one, or a dialog that threw cancels it.
    if (abandoned || !path || path->empty()) {
      if (!abandoned) download->put_Cancel(true);
      return;
    }
    download->put_ResultFilePath(*path);
  };
}

}  // namespace kru
