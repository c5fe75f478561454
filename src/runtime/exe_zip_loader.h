#pragma once
// The start-up sequence and the process-wide values it fills. Written once by
// LoadExeZip, read by everything after it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shared/archive/exe_utils.h"
#include "shared/archive/zip_archive.h"
#include "shared/settings/mem_ini_file.h"

namespace kru {

extern std::unique_ptr<TExeUtils> ExeUtils;
extern std::unique_ptr<TZipArchive> ExeZip;
extern std::shared_ptr<const TBytes> ExeZipStream;
extern std::unique_ptr<TMemIniFile> ProjectINI;
extern std::string AppID;
extern std::string AppName;
extern std::string AppDirName;
extern std::string AppIndexHtml;
extern std::string AppDataDirPath;
extern std::string AppWin64DirPath;
// Set once an instance that holds the single-instance lock is known to run, and this start
// has joined it.
extern bool StartedBesideRunningInstance;
// WebView2LoaderPath is declared with the browser control (shared/browser/edge_ex.h).

// Visual styles come later; these run at their place in the sequence when set.
extern std::function<void(const std::string& themeName)> OnApplyStartupTheme;
extern std::function<void()> OnRemoveStyledMenuHook;

// Runs the whole start-up; returns only when the application may start, otherwise ends
// the process with exit code 0. Needs SetCommandLine() first.
void LoadExeZip();
// Fills ProjectINI from the archive entry "kru.ini".
void LoadProjectINI();
// The largest settings file a start reads; a larger one is taken for a damaged archive.
inline constexpr std::uint64_t kMaxProjectIniSize = 1024 * 1024;
// Frees the archive, the settings and the stream, and clears the values.
void FreeExeZip();

// The per-user folder name for an application identifier: the identifier itself, with
// "%" and "/" written as %25 and %2F, and "." or ".." escaped, so that it is always one
// folder directly inside the data folder.
std::string AppFolderName(const std::string& id);

// True when the command line is the one of a secondary window (exactly two arguments, the
// first equal to AppID) and an instance of the application held the single-instance lock
// when this one started; only then does it pass the password and the single-instance rule.
bool IsSecondaryWindowCommandLine();

// Shows entry `messageIndex` of the start-up messages as an error dialog.
void ShowStartupError(int messageIndex);

}  // namespace kru
