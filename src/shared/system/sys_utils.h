#pragma once
// Operating-system services needed before any window exists. Class-level operations only.
// Folder paths always end with "/".

#include <cstdint>
#include <string>

#include "platform/ui/native_handle.h"

namespace kru {

class TSysUtils {
 public:
  TSysUtils() = delete;

  // The user's temporary folder: $TMPDIR, else /tmp.
  static std::string GetTempDirPath();
  // The user's documents and desktop folders: the XDG user directories, else ~/Documents and
  // ~/Desktop.
  static std::string GetUserDocumentsDirPath();
  static std::string GetUserDesktopDirPath();
  // The user's roaming application data folder: $XDG_CONFIG_HOME when it is an absolute path,
  // else ~/.config.
  static std::string GetUserAppDataDirPath();

  // The user's local application data folder: $XDG_DATA_HOME when it is an absolute path,
  // else ~/.local/share; with a trailing "/" (a lone "/" when no home is known).
  static std::string GetLocalAppDataDirPath();

  // Starts a program (`FilePath` an executable file, or a program name found in PATH) with
  // `Arguments` parsed into words, or opens a document, folder or URL with the desktop's
  // default handler. True when it was started.
  static bool ShellExec(const std::string& FilePath, const std::string& Arguments);

  // Runs `FilePath` with `Params` as administrator (through pkexec) and waits, while the
  // main loop keeps running. Returns its exit code; 0 when it could not be started or
  // elevation was refused; 259 when the application is asked to end during the wait.
  static std::uint32_t ShellExecAsAdminAndWait(TNativeWindow AHandle, const std::string& FilePath,
                                               const std::string& Params);

  // True when the engine loader library at the path loads, exports
  // "GetAvailableCoreWebView2BrowserVersionString" and reports a non-empty version.
  static bool CheckEdgeIsInstalled(const std::string& EdgeLoaderDllPath);

  // Removes the folder with all its content, permanently. Symbolic links inside are
  // removed as links, never followed. False when it is not a folder (a link to one
  // included) or something could not be removed.
  static bool DeleteDirectory(const std::string& DirPath);
};

// Exit code reported while a process is still running.
inline constexpr std::uint32_t kStillActive = 259;

}  // namespace kru
