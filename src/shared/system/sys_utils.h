#pragma once
// Operating-system services needed before any window exists. Class-level operations only.
// Folder paths always end with "/".

#include <cstdint>
#include <string>
#include <vector>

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

  // Opens a document, folder or URL with the desktop's default application.
  static bool ShellOpen(const std::string& FilePath);
  // Shows `FilePath` selected in the file manager, or opens the folder that holds it.
  static bool ShellExplore(const std::string& FilePath);

  // The reason of the last failed ShellExec, ShellOpen, ShellExplore or ExitWindows of this
  // thread, without trailing blanks, control characters and periods.
  static std::string LastErrorText();

  // Runs `/bin/sh -c CommandLine` in `WorkingDir` (the current folder when empty) and waits
  // for it; its standard output and standard error together, as UTF-8. Empty when it could not
  // start. There is no console window, so `ShowWindow` changes nothing.
  static std::string GetDosOutput(const std::string& CommandLine, const std::string& WorkingDir,
                                  bool ShowWindow);

  // Ends the session (EWX_LOGOFF 0), restarts (EWX_REBOOT 2) or powers off (EWX_SHUTDOWN 1,
  // EWX_POWEROFF 8) through logind; EWX_FORCE (4) or EWX_FORCEIFHUNG (0x10) make the request
  // non-interactive. False on refusal, with LastErrorText().
  static bool ExitWindows(std::uint32_t RebootParam);

  // The non-blank titles of the top-level windows, top first, unchanged. Empty under a
  // display without X11.
  static void GetWindowsCaptions(std::vector<std::string>& WindowsCaptionsList);

  // One entry per network interface with a non-zero hardware address, "E,00:1A:2B:3C:4D:5E"
  // (E Ethernet, W wireless, U other).
  static void GetMacAddresses(std::vector<std::string>& List);
  // The same from another copy of the kernel's interface folder (/sys/class/net).
  static void GetMacAddresses(std::vector<std::string>& List, const std::string& SysClassNet);
  // One such entry.
  static std::string FormatMacAddress(char Prefix, const unsigned char (&Address)[6]);
  // True when the caption holds more than blanks and control characters.
  static bool IsShownCaption(const std::string& Caption);
  // The error text without trailing blanks, control characters and periods.
  static std::string TrimErrorText(std::string Text);

  // Operations the runtime itself does not call (sys_utils_extra.cpp; RestartApplication,
  // ShellExecAsAdminAndWait and CheckEdgeIsInstalled in sys_utils_app.cpp).
  // The folders programs and desktop entries are installed to: /usr/ and
  // /usr/share/applications/.
  static std::string GetProgramFilesDirPath();
  static std::string GetSystemAppsDirPath();
  // The host name; empty when unknown.
  static std::string GetComputerNetName();
  // The user's login name; "Unknown" when unknown.
  static std::string GetUserFromWindows();
  // The full paths of the folder's immediate subfolders (when IncludeDirs) and then files whose
  // names match FileMask ("*.*" matches every name). Not recursive.
  static void GetDirectoryFiles(const std::string& RootDir, bool IncludeDirs,
                                std::vector<std::string>& FileList, const std::string& FileMask);
  // The sizes of the folder's immediate files added up.
  static std::int64_t GetSizeOfDir(const std::string& DirPath, bool IncludeSubdirs);
  // The file's size; -1 when it does not exist.
  static std::int64_t GetSizeOfFile(const std::string& FilePath);
  static std::int64_t GetSubdirectoriesCount(const std::string& DirPath);
  // The parent of the full, normalised path, with a trailing "/".
  static std::string GetParentDirPath(const std::string& Path);
  // A relative FileName taken from BaseDir; "." and ".." steps removed.
  static std::string ExpandFileNameRelBaseDir(const std::string& FileName,
                                              const std::string& BaseDir);
  static bool CopyDirectory(const std::string& FromDirPath, const std::string& ToDirPath);
  static bool CopyFile(const std::string& FromPath, const std::string& ToPath);
  // True when the last-write times differ by less than a millisecond.
  static bool FilesHaveSameDateTime(const std::string& File1Path, const std::string& File2Path);
  // Drops a leading UTF-8 byte-order mark. Throws for a file shorter than three bytes or one
  // that cannot be opened.
  static void RemoveUTFBoomFromFile(const std::string& FilePath);
  // "1024 bytes", "1.5 KB", "2 MB", "1.07 GB": above 1024, 1048576 and 1073741824 bytes the
  // next unit; at most two decimals, the locale's decimal separator.
  static std::string FormatByteSize(std::int64_t Bytes);
  // Runs the command line's program (words split as a shell would, no shell) and waits; its
  // exit code, 0 when it could not start.
  static std::uint32_t ExecAndWait(const std::string& CommandLine);
  static void ExecCmd(const std::string& CMD, bool Wait);
  // The target of a symbolic link as it is written (not resolved further); empty when the
  // path is no link.
  static std::string GetLnkFilePath(const std::string& LnkFilePath);
  // Starts a new copy of this program, then asks the application to end.
  static void RestartApplication();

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
