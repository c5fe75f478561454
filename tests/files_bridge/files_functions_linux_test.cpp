// The file and folder functions where Linux has more to check: permissions, limits of the
// process, links, names that are no UTF-8, and the user's folders.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "files_fixture.h"

namespace kru::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// An existing file keeps its permissions, and a write that fails midway (here the file size
// limit) leaves the old content and no temporary file.
TEST_F(FilesFunctions, WriteTextFileReplacesWholeOrNotAtAll) {
  const fs::path kept = dir / "app" / "kept.txt";
  WriteAll(kept, "old");
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Call(30003, {{"filePath", "kept.txt"}, {"contents", "new"}}), Ok(true));
  EXPECT_EQ(ReadAll(kept), "\xEF\xBB\xBFnew\r\n");
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A write that fails midway (here the file size limit) leaves the old content.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const json big = Call(30003, {{"filePath", "kept.txt"}, {"contents", std::string(300000, 'x')}});
  const json bigBase64 =
      Call(90001, {{"filePath", "kept.txt"}, {"contents", std::string(300000, 'Q')}});
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(big[0], false) << big;
  EXPECT_EQ(bigBase64[0], false) << bigBase64;
  EXPECT_EQ(ReadAll(kept), "\xEF\xBB\xBFnew\r\n");
  // No temporary file stays behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "app")) ++entries;
  EXPECT_EQ(entries, 1);  // kept.txt

  // A folder without permission.
  fs::create_directories(dir / "app" / "locked");
  fs::permissions(dir / "app" / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() != 0) {
    EXPECT_EQ(Call(30003, {{"filePath", "locked/a.txt"}, {"contents", "x"}})[0], false);
    EXPECT_EQ(Call(40002, {{"dirPath", "locked/sub"}}), Ok(false));
  }
  fs::permissions(dir / "app" / "locked", fs::perms::owner_all);
}

// Names with quotes, control characters and "\", which Windows names cannot hold, and a link
// back up the tree (mingw makes none), which is not followed.
TEST_F(FilesFunctions, ListFilesEscapesNamesAndSkipsLinksToFolders) {
  const std::string odd = "say \"hi\"\x01\\.txt";
  WriteAll(dir / "app" / "t" / odd, "");
  WriteAll(dir / "app" / "t" / "sub" / "c.txt", "");
  fs::create_directory_symlink(dir / "app" / "t", dir / "app" / "t" / "sub" / "loop");
  const std::string t = App("t");
  const json all = Call(40004, {{"dirPath", t}, {"fileMask", "*.txt"}, {"allDirs", true}});
  ASSERT_EQ(all[0], true) << all;
  std::vector<std::string> listed = all[1];
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{t + "/say \"hi\"\x01\\.txt", t + "/sub/c.txt"}));
  // Every path is a JSON string of its own, whatever the name holds.
  const std::string raw = browser.posted.at(0);
  EXPECT_NE(raw.find("say \\\"hi\\\"\\u0001\\\\.txt"), std::string::npos) << raw;
}

// A name that is no UTF-8 is listed in a form every file function reads back as that name.
TEST_F(FilesFunctions, NamesThatAreNoUtf8ComeBackAsTheSameFiles) {
  using namespace std::string_literals;
  const struct {
    std::string bytes;  // the name on disk
    std::string page;   // the name the page sees
  } names[] = {{"a\xFF\xFE.txt", "a\0FF\0FE.txt"s},
               {"\xC3(\xE9t\xC3\xA9.txt", "\0C3(\0E9t\xC3\xA9.txt"s},
               {"cut\xF0\x9F\x98.txt", "cut\0F0\09F\098.txt"s}};
  for (const auto& name : names) WriteAll(dir / "app" / "n" / name.bytes, "x");
  const json listed = Call(40004, {{"dirPath", "n"}, {"fileMask", "*.txt"}, {"allDirs", true}});
  ASSERT_EQ(listed[0], true) << listed;
  ASSERT_EQ(listed[1].size(), std::size(names));
  for (const auto& name : names) {
    const std::string page = App("n/") + name.page;
    EXPECT_NE(std::find(listed[1].begin(), listed[1].end(), page), listed[1].end()) << listed;
    EXPECT_EQ(Call(30001, {{"filePath", page}}), Ok(true)) << page;
    EXPECT_EQ(Call(30002, {{"filePath", page}}), Ok(true)) << page;
    EXPECT_FALSE(fs::exists(dir / "app" / "n" / name.bytes)) << page;
  }
  // A NUL that stands for no byte still names nothing.
  WriteAll(dir / "app" / "n" / "bA", "x");
  EXPECT_EQ(Call(30001, {{"filePath", App("n/b") + "\0"
                                                   "41"s}}),
            Ok(false));
}

// A walk that cannot open every folder of the tree says so instead of answering with a part.
TEST_F(FilesFunctions, AListingCutShortByTheOpenFileLimitFails) {
  fs::path deep = dir / "app" / "deep";
  for (int level = 0; level < 40; ++level) deep /= "d";
  WriteAll(deep / "last.txt", "x");
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(next);
  rlimit few = old;
  few.rlim_cur = static_cast<rlim_t>(next + 20);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  const json cut = Call(40004, {{"dirPath", "deep"}, {"fileMask", "*"}, {"allDirs", true}});
  setrlimit(RLIMIT_NOFILE, &old);
  ASSERT_EQ(cut[0], false) << cut;
  EXPECT_EQ(cut[1].get<std::string>().rfind("Cannot list the folder \"" + App("deep/d/"), 0), 0u)
      << cut;
  EXPECT_NE(cut[1].get<std::string>().find("Too many open files"), std::string::npos) << cut;
  // With room enough the same tree lists whole.
  EXPECT_EQ(Call(40004, {{"dirPath", "deep"}, {"fileMask", "*"}, {"allDirs", true}}),
            Ok(json::array({deep.string() + "/last.txt"})));
}

TEST_F(FilesFunctions, FolderGetters) {
  for (const int id : {40005, 40006, 40007, 40008, 40009}) {
    const json reply = Call(id);
    ASSERT_EQ(reply[0], true) << id;
    const std::string path = reply[1];
    EXPECT_EQ(path.front(), '/') << id;
    EXPECT_EQ(path.back(), '/') << id;
  }
}

}  // namespace
}  // namespace kru::test
