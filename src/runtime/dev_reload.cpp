#include "runtime/dev_reload.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/system/folder_watch.h"
#include "platform/system/main_loop.h"
#include "shared/strings/utf8_path.h"

namespace kru {
namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The path in UTF-8 with "/" between its names, on Windows too, as Below compares them.
std::string NormalUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.lexically_normal().generic_u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// "a/b/c" below `root` as "b/c" when root is "a"; empty when it is not below.
std::string Below(const std::string& path, const std::string& root) {
  if (path == root) return ".";
  if (path.rfind(root + "/", 0) != 0) return {};
  return path.substr(root.size() + 1);
}

}  // namespace

bool IsEditorTempName(std::string_view name) {
  if (name.empty() || name[0] == '.' || name.back() == '~') return true;
  if (name.size() > 1 && name.front() == '#' && name.back() == '#') return true;
  return name == "4913" || EndsWith(name, ".tmp") || EndsWith(name, ".swp") ||
         EndsWith(name, ".swx");
}

TDevReload::TDevReload(std::string projectDir, std::string dirName, std::string indexHtml,
                       std::function<void(const std::vector<std::string>&)> reload,
                       unsigned settleMs)
    : FProject(NormalUtf8(PathFromUtf8(projectDir))),
      FAppDir(NormalUtf8(PathFromUtf8(FProject) / PathFromUtf8(dirName))),
      FAppTop(Below(FAppDir, FProject).substr(0, Below(FAppDir, FProject).find('/'))),
      FStartPage(FAppDir + "/" + indexHtml),
      FSettleMs(settleMs),
      FReload(std::move(reload)) {
  // The project folder itself only for kru.ini and for the application folder coming and
  // going (a build may remove and make it again).
  FProjectWatch = std::make_unique<TFolderWatch>(
      FProject, false, [this](const std::string& path) { Changed(path); });
  WatchAppFolder();
}

TDevReload::~TDevReload() {
  CancelRunAfter(FTimer);
}

void TDevReload::WatchAppFolder() {
  FAppWatch.reset();
  if (std::filesystem::is_directory(PathFromUtf8(FAppDir)))
    FAppWatch = std::make_unique<TFolderWatch>(FAppDir, true,
                                               [this](const std::string& path) { Changed(path); });
}

void TDevReload::Changed(const std::string& path) {
  const std::string inProject = Below(path, FProject);
  if (inProject.empty() || inProject == ".") return;
  if (inProject == FAppTop && FAppDir != FProject) {
    // The application folder made, removed or replaced (a build may do that): watched afresh.
    WatchAppFolder();
  } else if (inProject != "kru.ini") {
    const std::string inApp = Below(path, FAppDir);
    if (inApp.empty() || inApp == ".") return;
    for (std::size_t start = 0, end; start <= inApp.size(); start = end + 1) {
      end = std::min(inApp.find('/', start), inApp.size());
      if (IsEditorTempName(std::string_view(inApp).substr(start, end - start))) return;
    }
  }
  if (std::find(FPending.begin(), FPending.end(), inProject) == FPending.end())
    FPending.push_back(inProject);
  CancelRunAfter(FTimer);
  FTimer = RunAfter(FSettleMs, [this] {
    FTimer = 0;
    Settled();
  });
}

void TDevReload::Settled() {
  // A build that emptied the folder has not written the start page yet: the next change
  // (its start page) brings the reload.
  if (!std::filesystem::is_regular_file(PathFromUtf8(FStartPage))) {
    if (!FSaidWaiting)
      std::fprintf(stderr, "kestrune run: waiting for %s before reloading\n",
                   Below(FStartPage, FProject).c_str());
    std::fflush(stderr);
    FSaidWaiting = true;
    return;
  }
  FSaidWaiting = false;
  std::vector<std::string> changed;
  changed.swap(FPending);
  if (FReload) FReload(changed);
}

}  // namespace kru
