// Folder watches on Windows: changes anywhere below the root, folders that arrive with
// their contents, hidden folders and node_modules left out, and a watch ended by its own
// callback.

#include "platform/system/folder_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/system/main_loop.h"
#include "shared/strings/utf8_path.h"
#include "support/files.h"

namespace kru::test {
namespace {

namespace fs = std::filesystem;

void RunLoopFor(unsigned ms) {
  bool done = false;
  RunAfter(ms, [&done] { done = true; });
  while (!done) RunMainLoopOnce();
}

// What the watch reported, as paths below the root in the generic form.
class Reports {
 public:
  explicit Reports(const fs::path& root) : root_(Utf8FromPath(root)) {}
  void Add(const std::string& path) {
    std::string below = path.substr(0, root_.size()) == root_ ? path.substr(root_.size()) : path;
    for (char& c : below)
      if (c == '\\') c = '/';
    if (!below.empty() && below[0] == '/') below.erase(0, 1);
    seen_.insert(below);
  }
  bool Has(const std::string& path) const { return seen_.count(path) != 0; }
  bool HasAnyBelow(const std::string& folder) const {
    for (const std::string& path : seen_)
      if (path.rfind(folder + "/", 0) == 0) return true;
    return false;
  }
  void Clear() { seen_.clear(); }

 private:
  std::string root_;
  std::set<std::string> seen_;
};

TEST(FolderWatch, ReportsChangesBelowTheRootButNotInHiddenFoldersOrNodeModules) {
  TTempDir tmp{"kru-watch"};
  const fs::path root = tmp / "r\xC3\xA9pertoire";
  WriteAll(root / "a.txt", "1");
  WriteAll(root / ".git" / "HEAD", "1");
  WriteAll(root / "node_modules" / "m.js", "1");
  Reports reports(root);
  TFolderWatch watch(Utf8FromPath(root), true, [&](const std::string& p) { reports.Add(p); });
  RunLoopFor(200);

  WriteAll(root / "a.txt", "2");
  WriteAll(root / ".git" / "HEAD", "2");
  WriteAll(root / "node_modules" / "m.js", "2");
  // A folder made with files already in it (moved in whole).
  WriteAll(tmp / "made" / "inner" / "b.txt", "1");
  fs::rename(tmp / "made", root / "made");
  fs::rename(root / "a.txt", root / "c.txt");
  RunLoopFor(1000);
  EXPECT_TRUE(reports.Has("a.txt"));
  EXPECT_TRUE(reports.Has("c.txt"));
  EXPECT_TRUE(reports.Has("made"));
  EXPECT_TRUE(reports.Has("made/inner/b.txt"));
  EXPECT_FALSE(reports.HasAnyBelow(".git"));
  EXPECT_FALSE(reports.HasAnyBelow("node_modules"));

  reports.Clear();
  WriteAll(root / "made" / "inner" / "later.txt", "1");
  RunLoopFor(1000);
  EXPECT_TRUE(reports.Has("made/inner/later.txt"));
}

TEST(FolderWatch, MayEndItselfFromItsCallback) {
  TTempDir tmp{"kru-watch-end"};
  WriteAll(tmp / "root" / "b.txt", "1");
  int reports = 0;
  std::unique_ptr<TFolderWatch> watch =
      std::make_unique<TFolderWatch>(Utf8FromPath(tmp / "root"), true, [&](const std::string&) {
        ++reports;
        watch.reset();
      });
  RunLoopFor(100);
  WriteAll(tmp / "root" / "c.txt", "1");
  WriteAll(tmp / "root" / "d.txt", "1");
  RunLoopFor(800);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(watch, nullptr);
}

}  // namespace
}  // namespace kru::test
