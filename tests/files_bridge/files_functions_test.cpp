// Dialog, file, folder and Base64 functions through the module, on the real file system in a
// folder of their own; the system dialogs are recorded.

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge_fakes.h"
#include "shared/archive/zip_archive.h"
#include "shared/archive/zip_writer.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/bridge/dialogs_functions.h"
#include "shared/bridge/file_contents.h"
#include "shared/bridge/file_paths.h"
#include "shared/settings/mem_ini_file.h"
#include "support/files.h"

namespace kru::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class TFolder : public IBridgeAppFolder {
 public:
  std::string AppDirPath() const override { return dir; }
  std::string dir;
};

class TFakeDialogs : public IBridgeFileDialogs {
 public:
  TBridgeDialogAnswer Show(TBridgeDialogKind kind, const TBridgeDialogRequest& request) override {
    kinds.push_back(kind);
    requests.push_back(request);
    return answer;
  }
  TBridgeDialogAnswer answer;
  std::vector<TBridgeDialogKind> kinds;
  std::vector<TBridgeDialogRequest> requests;
};

class FilesFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kru-files-XXXXXX";
    ASSERT_NE(g_mkdtemp(pattern), nullptr);
    dir = pattern;
    folder.dir = (dir / "app").string() + "/";
    fs::create_directories(dir / "app");
    module.SetBrowserForm(&browser);
    module.Provide<IBridgeAppFolder>(&folder);
    module.Provide<IBridgeFileDialogs>(&dialogs);
    module.OnShowMessage = [](const std::string&) { FAIL() << "no notice expected"; };
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir / "app", fs::perms::owner_all, ignored);
    fs::remove_all(dir, ignored);
  }

  // The reply's {success, result}, or null when there was none.
  json Call(int id, const json& data = json::object()) { return CallText(id, data.dump()); }
  json CallText(int id, const std::string& data) {
    browser.posted.clear();
    module.WebMessageReceived(
        "file:///index.html", "",
        "{\"id\":" + std::to_string(id) + ",\"uuid\":\"u\",\"data\":" + data + "}");
    if (browser.posted.empty()) return nullptr;
    const json reply = json::parse(browser.posted.at(0));
    return {reply["success"], reply["result"]};
  }
  static json Ok(const json& result) { return {true, result}; }
  static json Fail(const json& result) { return {false, result}; }
  std::string App(const std::string& name) const { return folder.dir + name; }

  fs::path dir;
  TFolder folder;
  TFakeDialogs dialogs;
  TFakeBrowser browser;
  TBrowserExternalModule module;
};

TEST(FilePaths, ResolveFilePath) {
  const struct {
    const char* path;
    const char* resolved;
  } cases[] = {
      {"img/a.png", "/opt/app/img/a.png"}, {"img\\a.png", "/opt/app/img/a.png"},
      {"/etc/x\\y", "/etc/x\\y"},          {"\\data\\b.txt", "/opt/app/data/b.txt"},
      {"C:/x", "/opt/app/C:/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveFilePath("/opt/app/", c.path), c.resolved) << c.path;
}

TEST(FilePaths, Masks) {
  const struct {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"a.txt", "*.txt", true},       {"a.txt2", "*.txt", false},
      {"A.TXT", "*.txt", true},       {"README", "*.*", true},
      {".hidden", "*", true},         {"ab.c", "a?.c", true},
      {"a.c", "a?.c", false},         {"b1.log", "[ab][0-9].log", true},
      {"c1.log", "[ab]1.log", false}, {"c1.log", "[!ab]1.log", true},
      {"B1.LOG", "[a-c]1.log", true}, {"[x", "[x", true},
      {"ÄRGER.md", "ä*.MD", true},    {"x]y", "x[]]y", true},
      {"abc", "a*b*c*", true},        {"abd", "a*c", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.name << " " << c.mask;
  }
}

std::string TextFile(const std::string& contents) {
  std::string out;
  ProduceTextFile(contents, [&](std::string_view b) { out += b; });
  return out;
}

TEST(FileContents, TextFileLinesAndMark) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    std::string contents, bytes;
  } cases[] = {
      {"", ""},
      {"a\nb", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\rb\n\n", "a\r\nb\r\n\r\n"},
      {"\n", "\r\n"},
      {std::string("a\0b", 3), "a\r\n"},
      {"ü €", "ü €\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextFile(c.contents), bom + c.bytes) << c.contents;
}

TEST(FileContents, Base64Groups) {
  const struct {
    const char* text;
    const char* bytes;  // nullptr: refused
  } cases[] = {
      {"", ""},
      {"QUJD", "ABC"},
      {"QUJDRA==", "ABCD"},
      {"QUJDREU=", "ABCDE"},
      {"QUJDR", "ABC"},
      {"QUJDREU", "ABCDE"},
      {"QUJD\r\nREVG\n", "ABCDEF"},
      {" QU JD ", "ABC"},
      {"data:text/plain;base64,QUJD", "ABC"},
      {"data:text/plain,ABC", nullptr},
      {"QU*D", nullptr},
      {"QUJD-_==", nullptr},
      {"QQ==QUJD", nullptr},
      {"Q===", nullptr},
      {"QQ=", nullptr},
      {"QUJD\xC3\xA4", nullptr},
  };
  for (const auto& c : cases) {
    std::string out;
    if (c.bytes == nullptr) {
      EXPECT_THROW(DecodeBase64(c.text, [&](std::string_view b) { out += b; }), EBase64Error)
          << c.text;
    } else {
      DecodeBase64(c.text, [&](std::string_view b) { out += b; });
      EXPECT_EQ(out, c.bytes) << c.text;
    }
  }
}

TEST_F(FilesFunctions, RequiredArgumentsInTheirOrder) {
  const struct {
    int id;
    json data;
    const char* missing;
  } cases[] = {
      {30001, json::object(), "Missing filePath"},
      {30002, {{"filePath", ""}}, "Missing filePath"},
      {30003, {{"contents", "x"}}, "Missing filePath"},
      {40001, json::object(), "Missing dirPath"},
      {40002, {{"dirPath", nullptr}}, "Missing dirPath"},
      {40003, json::object(), "Missing dirPath"},
      {40004, {{"fileMask", "*"}, {"allDirs", true}}, "Missing dirPath"},
      {40004, {{"dirPath", "."}, {"allDirs", true}}, "Missing fileMask"},
      {40004, {{"dirPath", "."}, {"fileMask", "*"}}, "Missing allDirs"},
      {90001, {{"contents", "QUJD"}}, "Missing filePath"},
  };
  for (const auto& c : cases) EXPECT_EQ(Call(c.id, c.data), Fail(c.missing)) << c.id << c.data;
  EXPECT_TRUE(fs::is_empty(dir / "app"));
}

TEST_F(FilesFunctions, ObjectsWhereTextIsExpectedAreRefused) {
  for (const int id : {30001, 30003, 40001, 40004, 90001}) {
    const json reply = Call(id, {{id < 40000 || id > 90000 ? "filePath" : "dirPath", {{"a", 1}}}});
    EXPECT_EQ(reply[0], false) << id;
  }
  const json reply = Call(30003, {{"filePath", "t.txt"}, {"contents", json::array({1})}});
  EXPECT_EQ(reply[0], false);
  EXPECT_FALSE(fs::exists(dir / "app" / "t.txt"));
}

TEST_F(FilesFunctions, TestsCreatesAndRemovesFilesAndFolders) {
  WriteAll(dir / "app" / "data" / "a.txt", "a");
  EXPECT_EQ(Call(30001, {{"filePath", "data\\a.txt"}}), Ok(true));
  EXPECT_EQ(Call(30001, {{"filePath", App("data/a.txt")}}), Ok(true));
  EXPECT_EQ(Call(30001, {{"filePath", "data"}}), Ok(false));
  EXPECT_EQ(Call(40001, {{"dirPath", "data"}}), Ok(true));
  EXPECT_EQ(Call(40001, {{"dirPath", "data/a.txt"}}), Ok(false));
  EXPECT_EQ(Call(30002, {{"filePath", "data"}}), Ok(false));
  EXPECT_EQ(Call(30002, {{"filePath", "data/a.txt"}}), Ok(true));
  EXPECT_FALSE(fs::exists(dir / "app" / "data" / "a.txt"));
  EXPECT_EQ(Call(30002, {{"filePath", "data/a.txt"}}), Ok(false));

  // Two missing levels: false, and nothing is made.
  EXPECT_EQ(Call(40002, {{"dirPath", "x/y"}}), Ok(false));
  EXPECT_FALSE(fs::exists(dir / "app" / "x"));
  EXPECT_EQ(Call(40002, {{"dirPath", "x"}}), Ok(true));
  EXPECT_EQ(Call(40002, {{"dirPath", "x"}}), Ok(true));
  EXPECT_EQ(Call(40002, {{"dirPath", "x/y"}}), Ok(true));
  WriteAll(dir / "app" / "x" / "y" / "z.txt", "z");
  EXPECT_EQ(Call(40003, {{"dirPath", "x"}}), Ok(true));
  EXPECT_FALSE(fs::exists(dir / "app" / "x"));
  EXPECT_EQ(Call(40003, {{"dirPath", "x"}}), Ok(false));

  // A NUL cuts nothing short: the path names no file and no folder.
  WriteAll(dir / "app" / "n", "n");
  fs::create_directories(dir / "app" / "d");
  const std::string nul("n\0x", 3), dnul("d\0x", 3);
  EXPECT_EQ(Call(30001, {{"filePath", nul}}), Ok(false));
  EXPECT_EQ(Call(30002, {{"filePath", nul}}), Ok(false));
  EXPECT_EQ(Call(40003, {{"dirPath", dnul}}), Ok(false));
  EXPECT_TRUE(fs::exists(dir / "app" / "n"));
  EXPECT_TRUE(fs::exists(dir / "app" / "d"));
  EXPECT_EQ(Call(30003, {{"filePath", nul}, {"contents", "x"}})[0], false);
  EXPECT_EQ(ReadAll(dir / "app" / "n"), "n");
  const std::string tooLong(5000, 'a');
  EXPECT_EQ(Call(30001, {{"filePath", tooLong}}), Ok(false));
  EXPECT_EQ(Call(30003, {{"filePath", tooLong}, {"contents", "x"}})[0], false);
}

TEST_F(FilesFunctions, WriteTextFileReplacesWholeOrNotAtAll) {
  EXPECT_EQ(Call(30003, {{"filePath", "new/deep/t.txt"}, {"contents", "a\nb"}}), Ok(true));
  EXPECT_EQ(ReadAll(dir / "app" / "new" / "deep" / "t.txt"),
            "\xEF\xBB\xBF"
            "a\r\nb\r\n");
  EXPECT_EQ(Call(30003, {{"filePath", "new/deep/t.txt"}}), Ok(true));
  EXPECT_EQ(ReadAll(dir / "app" / "new" / "deep" / "t.txt"), "\xEF\xBB\xBF");

  // An existing file keeps its permissions.
  const fs::path kept = dir / "app" / "kept.txt";
  WriteAll(kept, "old");
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Call(30003, {{"filePath", "kept.txt"}, {"contents", "new"}}), Ok(true));
  EXPECT_EQ(ReadAll(kept), "\xEF\xBB\xBFnew\r\n");
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A target that is a folder.
  fs::create_directories(dir / "app" / "folder");
  const json reply = Call(30003, {{"filePath", "folder"}, {"contents", "x"}});
  EXPECT_EQ(reply[0], false);
  EXPECT_NE(reply[1].get<std::string>().find("Cannot create file \"" + App("folder") + "\""),
            std::string::npos)
      << reply;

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
  EXPECT_EQ(entries, 3);  // new, kept.txt, folder

  // A folder without permission.
  fs::create_directories(dir / "app" / "locked");
  fs::permissions(dir / "app" / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() != 0) {
    EXPECT_EQ(Call(30003, {{"filePath", "locked/a.txt"}, {"contents", "x"}})[0], false);
    EXPECT_EQ(Call(40002, {{"dirPath", "locked/sub"}}), Ok(false));
  }
  fs::permissions(dir / "app" / "locked", fs::perms::owner_all);
}

TEST_F(FilesFunctions, DecodeToFile) {
  EXPECT_EQ(Call(90001, {{"filePath", "b/one.bin"}, {"contents", "QUJD"}}), Ok(true));
  EXPECT_EQ(ReadAll(dir / "app" / "b" / "one.bin"), "ABC");
  EXPECT_EQ(Call(90001, {{"filePath", "b/one.bin"}}), Ok(true));
  EXPECT_EQ(ReadAll(dir / "app" / "b" / "one.bin"), "");
  EXPECT_EQ(Call(90001, {{"filePath", "b/one.bin"}, {"contents", "QUJDRA=="}}), Ok(true));
  const json bad = Call(90001, {{"filePath", "b/one.bin"}, {"contents", "QU*D"}});
  EXPECT_EQ(bad, Fail("Invalid Base64 text: character \"*\" at position 2"));
  EXPECT_EQ(ReadAll(dir / "app" / "b" / "one.bin"), "ABCD");
}

TEST_F(FilesFunctions, ListFiles) {
  fs::create_directories(dir / "app" / "empty");
  EXPECT_EQ(Call(40004, {{"dirPath", "empty"}, {"fileMask", "*.*"}, {"allDirs", false}}),
            Ok(json::array()));
  EXPECT_EQ(Call(40004, {{"dirPath", "none"}, {"fileMask", "*.*"}, {"allDirs", true}}),
            Fail("The specified folder does not exist."));
  EXPECT_EQ(Call(40004, {{"dirPath", "empty"}, {"fileMask", "a/b"}, {"allDirs", true}}),
            Fail("Invalid characters in search pattern"));
  EXPECT_EQ(Call(40004, {{"dirPath", std::string("e\0", 2)}, {"fileMask", "*"}, {"allDirs", 1}}),
            Fail("Invalid characters in path"));

  const std::string odd = "say \"hi\"\x01\\.txt";
  WriteAll(dir / "app" / "t" / odd, "");
  WriteAll(dir / "app" / "t" / "a.txt2", "");
  WriteAll(dir / "app" / "t" / "sub" / "B.TXT", "");
  WriteAll(dir / "app" / "t" / "sub" / "deeper" / "c.txt", "");
  fs::create_directory_symlink(dir / "app" / "t", dir / "app" / "t" / "sub" / "loop");

  const std::string t = App("t");
  const json top = Call(40004, {{"dirPath", "t/"}, {"fileMask", "*.TXT"}, {"allDirs", false}});
  EXPECT_EQ(top, Ok(json::array({t + "/" + odd})));
  // Depth first, in the order the file system lists each folder.
  std::vector<std::string> expected;
  std::function<void(const fs::path&)> walk = [&](const fs::path& p) {
    for (const auto& e : fs::directory_iterator(p)) {
      if (e.is_symlink()) continue;
      if (e.is_directory()) {
        walk(e.path());
      } else if (e.path().extension() != ".txt2") {
        expected.push_back(e.path().string());
      }
    }
  };
  walk(dir / "app" / "t");
  for (const char* allDirs : {"TRUE", "true"}) {
    EXPECT_EQ(Call(40004, {{"dirPath", t}, {"fileMask", "*.txt"}, {"allDirs", allDirs}}),
              Ok(expected));
  }
  EXPECT_EQ(expected.size(), 3u);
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

TEST_F(FilesFunctions, Dialogs) {
  dialogs.answer.Path = "/home/u/a.txt";
  EXPECT_EQ(Call(20001, {{"fileTypes", "Images|*.png;All|*.*|x;Bad"}}), Ok("/home/u/a.txt"));
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].Title, "Open file");
  EXPECT_EQ(dialogs.requests[0].FileName, "");
  ASSERT_EQ(dialogs.requests[0].FileTypes.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].FileTypes[0].DisplayName, "Images");
  EXPECT_EQ(dialogs.requests[0].FileTypes[0].Mask, "*.png");

  EXPECT_EQ(Call(20002, {{"fileName", "n.txt"}, {"title", "T"}, {"overwritePrompt", "TRUE"}}),
            Ok("/home/u/a.txt"));
  EXPECT_EQ(dialogs.kinds[1], TBridgeDialogKind::SaveFile);
  EXPECT_EQ(dialogs.requests[1].Title, "T");
  EXPECT_EQ(dialogs.requests[1].FileName, "n.txt");
  EXPECT_TRUE(dialogs.requests[1].OverwritePrompt);
  EXPECT_EQ(Call(20002, {{"fileTypes", "*.png;*.jpg"}}), Ok("/home/u/a.txt"));
  EXPECT_EQ(dialogs.requests[2].Title, "Save file");
  EXPECT_TRUE(dialogs.requests[2].FileTypes.empty());
  EXPECT_FALSE(dialogs.requests[2].OverwritePrompt);

  dialogs.answer.Path = "/home/u/Data";
  EXPECT_EQ(Call(20003), Ok("/home/u/Data/"));
  EXPECT_EQ(dialogs.kinds[3], TBridgeDialogKind::SelectFolder);
  dialogs.answer.Path = "/";
  EXPECT_EQ(Call(20003, {{"title", "Where"}}), Ok("/"));
  EXPECT_EQ(dialogs.requests[4].Title, "Where");

  dialogs.answer.Path.reset();
  for (const int id : {20001, 20002, 20003}) EXPECT_EQ(Call(id), Ok("")) << id;
  // The module went away while the dialog was open: nothing is sent.
  dialogs.answer.Abandoned = true;
  EXPECT_EQ(Call(20001), nullptr);
  // A Boolean that is none.
  EXPECT_EQ(Call(20002, {{"overwritePrompt", "maybe"}})[0], false);
}

class ExtractFile : public FilesFunctions {
 protected:
  void SetUp() override {
    FilesFunctions::SetUp();
    const fs::path zipPath = dir / "a.zip";
    {
      TZipWriter writer(zipPath, "pw");
      writer.AddBytes("app/data/a.txt", "from the archive");
      writer.Finish();
    }
    auto bytes = std::make_shared<TBytes>();
    const std::string raw = ReadAll(zipPath);
    bytes->assign(raw.begin(), raw.end());
    archive.SetPassword("pw");
    archive.SetStream(bytes);
    ini.SetStrings({"[App]", "DirName=app"});
    module.SetExeZip(&archive);
    module.SetProjectINI(&ini);
  }
  TZipArchive archive;
  TMemIniFile ini;
};

TEST_F(ExtractFile, EntryNamesAndFailures) {
  const std::string target = (dir / "out.txt").string();
  EXPECT_EQ(Call(30004, {{"sourceFile", ""}, {"targetFile", ""}}), Fail("Missing sourceFile"));
  EXPECT_EQ(Call(30004, {{"sourceFile", "/data/a.txt"}}), Fail("Missing targetFile"));
  EXPECT_EQ(Call(30004, {{"sourceFile", "/data/a.txt"}, {"targetFile", target}}), Ok(true));
  EXPECT_EQ(ReadAll(target), "from the archive");
  // No separator is inserted: data/a.txt names appdata/a.txt.
  WriteAll(target, "kept");
  EXPECT_EQ(Call(30004, {{"sourceFile", "data/a.txt"}, {"targetFile", target}}),
            Fail("File not found"));
  EXPECT_EQ(ReadAll(target), "kept");
  EXPECT_EQ(Call(30004, {{"sourceFile", "/DATA/A.TXT"}, {"targetFile", target}}), Ok(true));
  const json reply =
      Call(30004, {{"sourceFile", "/data/a.txt"}, {"targetFile", (dir / "no" / "x").string()}});
  EXPECT_EQ(reply[0], false);
  EXPECT_FALSE(fs::exists(dir / "no"));
}

}  // namespace
}  // namespace kru::test
