#pragma once
// When `kestrune run` reloads the page: a change in the application folder (DirName) or of
// kru.ini, editors' temporary files aside. A burst of changes (a build writing its output,
// an editor saving through a temporary file) gives one reload once it has settled and the
// start page is there again.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kru {

class TFolderWatch;

// Names editors and tools use for files that are not the project's: backups ("x~"), swap
// and lock files (".x.swp", ".#x", "#x#"), Vim's write test "4913", "*.tmp", and hidden
// files in general.
bool IsEditorTempName(std::string_view name);

class TDevReload {
 public:
  static constexpr unsigned kSettleMs = 120;

  // `reload` gets the changed paths of the burst, relative to the project folder, in the
  // order they first changed (what was written into a new folder before its watch began, in
  // the order the folder lists it).
  TDevReload(std::string projectDir, std::string dirName, std::string indexHtml,
             std::function<void(const std::vector<std::string>&)> reload,
             unsigned settleMs = kSettleMs);
  ~TDevReload();
  TDevReload(const TDevReload&) = delete;
  TDevReload& operator=(const TDevReload&) = delete;

  // A path of the project changed (what the watches report).
  void Changed(const std::string& path);

 private:
  void WatchAppFolder();
  void Settled();

  const std::string FProject, FAppDir, FAppTop, FStartPage;
  const unsigned FSettleMs;
  std::function<void(const std::vector<std::string>&)> FReload;
  std::unique_ptr<TFolderWatch> FProjectWatch, FAppWatch;
  std::vector<std::string> FPending;
  unsigned FTimer = 0;
  bool FSaidWaiting = false;
};

}  // namespace kru
