// The dialog, file, folder and Base64 functions through the module, where Linux and Windows
// agree: paths, masks, text and Base64 contents, arguments, files and folders made, removed
// and listed, dialogs and files taken from the archive. What only Linux has (permissions, limits of
// the process, names that are no UTF-8, links) is in files_functions_linux_test.cpp.

#include <gtest/gtest.h>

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
#include "shared/archive/zip_archive.h"
#include "shared/archive/zip_writer.h"
#include "shared/bridge/file_contents.h"
#include "shared/settings/mem_ini_file.h"

namespace kru::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Relative paths are joined to the base, and their backslashes become slashes. A path starting
// with "/" is taken as it stands, backslashes and all. A leading backslash counts as relative, so
// "\\data\\b.txt" gives "/opt/app/data/b.txt". Off Windows, "C:/x" is relative like any other
// name; on Windows only "C:x", which has a drive but no root, is still joined to the base.
TEST(FilePaths, ResolveFilePath) {
  const struct {
    const char* path;
    const char* resolved;
  } cases[] = {
      {"img/a.png", "/opt/app/img/a.png"},
      {"img\\a.png", "/opt/app/img/a.png"},
      {"/etc/x\\y", "/etc/x\\y"},
      {"\\data\\b.txt", "/opt/app/data/b.txt"},
#ifdef _WIN32
      // A path with a drive or a server is the system's own there.
      {"C:/x", "C:/x"},
      {"c:\\x\\y", "c:\\x\\y"},
      {"\\\\server\\share\\f", "\\\\server\\share\\f"},
      {"C:x", "/opt/app/C:x"},
#else
      {"C:/x", "/opt/app/C:/x"},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveFilePath("/opt/app/", c.path), c.resolved) << c.path;
}

// Matching ignores case, beyond ASCII too ("ÄRGER.md" against "ä*.MD"). "*.*" also matches a name
// with no dot, and "*" matches a leading dot. "?" takes exactly one character. "[!...]" negates a
// set and "a-c" is a range. An unclosed "[" is matched literally, and a "]" first in a set is a
// member of it.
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

// ProduceTextFile hands its output over in pieces through the callback, so the pieces are appended
// to build the whole file.
std::string TextFile(const std::string& contents) {
  std::string out;
  ProduceTextFile(contents, [&](std::string_view b) { out += b; });
  return out;
}

// Every result starts with the UTF-8 byte order mark, so empty text gives the mark alone. Each
// "\n", "\r" or "\r\n" becomes "\r\n", and a last line gets one too. For example "\r\r\nx\n\ry"
// gives CRLF, CRLF, "x" CRLF, CRLF, "y" CRLF. Text after a NUL is dropped.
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
      {"\r\r\nx\n\ry", "\r\n\r\nx\r\n\r\ny\r\n"},
      {std::string("a\0b", 3), "a\r\n"},
      {"ü €", "ü €\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextFile(c.contents), bom + c.bytes) << c.contents;
}

// Padding is optional: a single leftover character, as in "QUJDR", adds no byte. Blanks and line
// breaks are skipped, and a "data:...;base64," prefix is accepted. "=" before the end, a group
// padded with more than two "=", a group with too few "=", the "-" and "_" alphabet and bytes
// beyond ASCII are all refused.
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

// Each function checks its required arguments in a fixed order and reports the first one that is
// missing. For 40004 that order is dirPath, fileMask, allDirs. An empty string or null counts as
// missing.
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
  // None of the refused calls created anything under the app folder.
  EXPECT_TRUE(fs::is_empty(dir / "app"));
}

TEST_F(FilesFunctions, ObjectsWhereTextIsExpectedAreRefused) {
  for (const int id : {30001, 30003, 40001, 40004, 90001}) {
    // Ids below 40000 and 90001 take filePath, and 40001 and 40004 take dirPath; the value given
    // is always a JSON object. For example, 90001 > 90000 picks "filePath".
    const json reply = Call(id, {{id < 40000 || id > 90000 ? "filePath" : "dirPath", {{"a", 1}}}});
    EXPECT_EQ(reply[0], false) << id;
  }
  // An array as contents is refused too, and no file is written.
  const json reply = Call(30003, {{"filePath", "t.txt"}, {"contents", json::array({1})}});
  EXPECT_EQ(reply[0], false);
  EXPECT_FALSE(fs::exists(dir / "app" / "t.txt"));
}

TEST_F(FilesFunctions, TestsCreatesAndRemovesFilesAndFolders) {
  WriteAll(dir / "app" / "data" / "a.txt", "a");
  // 30001 answers true only for a file, and 40001 only for a folder. Relative paths with
  // backslashes and absolute paths from App() name the same file.
  EXPECT_EQ(Call(30001, {{"filePath", "data\\a.txt"}}), Ok(true));
  EXPECT_EQ(Call(30001, {{"filePath", App("data/a.txt")}}), Ok(true));
  EXPECT_EQ(Call(30001, {{"filePath", "data"}}), Ok(false));
  EXPECT_EQ(Call(40001, {{"dirPath", "data"}}), Ok(true));
  EXPECT_EQ(Call(40001, {{"dirPath", "data/a.txt"}}), Ok(false));
  // Removing a folder through 30002, or a file already gone, gives Ok(false) rather than a
  // failure.
  EXPECT_EQ(Call(30002, {{"filePath", "data"}}), Ok(false));
  EXPECT_EQ(Call(30002, {{"filePath", "data/a.txt"}}), Ok(true));
  EXPECT_FALSE(fs::exists(dir / "app" / "data" / "a.txt"));
  EXPECT_EQ(Call(30002, {{"filePath", "data/a.txt"}}), Ok(false));
  // A read-only file is removed as any other: only the folder's rights count.
  WriteAll(dir / "app" / "ro.txt", "r");
  fs::permissions(dir / "app" / "ro.txt", fs::perms::owner_read);
  EXPECT_EQ(Call(30002, {{"filePath", "ro.txt"}}), Ok(true));
  EXPECT_FALSE(fs::exists(dir / "app" / "ro.txt"));

  // Two missing levels: false, and nothing is made.
  EXPECT_EQ(Call(40002, {{"dirPath", "x/y"}}), Ok(false));
  EXPECT_FALSE(fs::exists(dir / "app" / "x"));
  // Making a folder that already exists still answers true.
  EXPECT_EQ(Call(40002, {{"dirPath", "x"}}), Ok(true));
  EXPECT_EQ(Call(40002, {{"dirPath", "x"}}), Ok(true));
  EXPECT_EQ(Call(40002, {{"dirPath", "x/y"}}), Ok(true));
  WriteAll(dir / "app" / "x" / "y" / "z.txt", "z");
  // The folder goes with everything under it, and a second removal finds nothing and answers
  // false.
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
  // Writing to the NUL path fails and leaves the real file "n" unchanged.
  EXPECT_EQ(Call(30003, {{"filePath", nul}, {"contents", "x"}})[0], false);
  EXPECT_EQ(ReadAll(dir / "app" / "n"), "n");
  // A 5000-character name gives a plain false from 30001 and a failure reply from 30003.
  const std::string tooLong(5000, 'a');
  EXPECT_EQ(Call(30001, {{"filePath", tooLong}}), Ok(false));
  EXPECT_EQ(Call(30003, {{"filePath", tooLong}, {"contents", "x"}})[0], false);
}

TEST_F(FilesFunctions, WriteTextFileReplacesTheFile) {
  // Missing parent folders ("new/deep") are created, and the contents pass through the same
  // line-end and mark handling as ProduceTextFile.
  EXPECT_EQ(Call(30003, {{"filePath", "new/deep/t.txt"}, {"contents", "a\nb"}}), Ok(true));
  EXPECT_EQ(ReadAll(dir / "app" / "new" / "deep" / "t.txt"),
            "\xEF\xBB\xBF"
            "a\r\nb\r\n");
  // Without contents the file is replaced by the mark alone.
  EXPECT_EQ(Call(30003, {{"filePath", "new/deep/t.txt"}}), Ok(true));
  EXPECT_EQ(ReadAll(dir / "app" / "new" / "deep" / "t.txt"), "\xEF\xBB\xBF");

  // A read-only file is replaced, and stays read-only.
  const fs::path readOnly = dir / "app" / "ro.txt";
  WriteAll(readOnly, "old");
  fs::permissions(readOnly, fs::perms::owner_read);
  EXPECT_EQ(Call(30003, {{"filePath", "ro.txt"}, {"contents", "new"}}), Ok(true));
  EXPECT_EQ(ReadAll(readOnly), "\xEF\xBB\xBFnew\r\n");
  // The owner's write bit is still off after the replacement.
  EXPECT_EQ(fs::status(readOnly).permissions() & fs::perms::owner_write, fs::perms::none);
  fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);

  // A target that is a folder.
  fs::create_directories(dir / "app" / "folder");
  // The failure text names the resolved absolute path in quotes.
  const json reply = Call(30003, {{"filePath", "folder"}, {"contents", "x"}});
  EXPECT_EQ(reply[0], false);
  EXPECT_NE(reply[1].get<std::string>().find("Cannot create file \"" + App("folder") + "\""),
            std::string::npos)
      << reply;
}

// 30008 appends to the file written by 30003. The read (30005) gives back the lines joined by
// "\r\n", without the mark and without a final line end.
TEST_F(FilesFunctions, NamesBeyondAsciiAreWrittenAppendedAndRead) {
  EXPECT_EQ(Call(30003, {{"filePath", "größe/ü €.txt"}, {"contents", "ä"}}), Ok(true));
  EXPECT_EQ(Call(30008, {{"filePath", "größe/ü €.txt"}, {"contents", "ö"}}), Ok(true));
  EXPECT_EQ(Call(30005, {{"filePath", "größe/ü €.txt"}}), Ok("ä\r\nö"));
}

TEST_F(FilesFunctions, DecodeToFile) {
  // Decoded bytes are written raw, with no mark and no line-end changes.
  EXPECT_EQ(Call(90001, {{"filePath", "b/one.bin"}, {"contents", "QUJD"}}), Ok(true));
  EXPECT_EQ(ReadAll(dir / "app" / "b" / "one.bin"), "ABC");
  // Missing contents empty the file.
  EXPECT_EQ(Call(90001, {{"filePath", "b/one.bin"}}), Ok(true));
  EXPECT_EQ(ReadAll(dir / "app" / "b" / "one.bin"), "");
  EXPECT_EQ(Call(90001, {{"filePath", "b/one.bin"}, {"contents", "QUJDRA=="}}), Ok(true));
  // The position in the message counts from zero: "*" is the third character, at position 2. A
  // refused text leaves the earlier "ABCD" in place.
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
  // allDirs given as the number 1 passes its check, so the path's NUL is what gets reported.
  EXPECT_EQ(Call(40004, {{"dirPath", std::string("e\0", 2)}, {"fileMask", "*"}, {"allDirs", 1}}),
            Fail("Invalid characters in path"));

  WriteAll(dir / "app" / "t" / "a.txt", "");
  WriteAll(dir / "app" / "t" / "a.txt2", "");
  WriteAll(dir / "app" / "t" / "sub" / "B.TXT", "");
  WriteAll(dir / "app" / "t" / "sub" / "deeper" / "c.txt", "");
  WriteAll(dir / "app" / "t" / "sub2" / "d.txt", "");

  const std::string t = App("t");
  // The mask ignores case, so "*.TXT" finds a.txt but not a.txt2. Results are absolute, and the
  // trailing slash of "t/" is not doubled.
  const json top = Call(40004, {{"dirPath", "t/"}, {"fileMask", "*.TXT"}, {"allDirs", false}});
  EXPECT_EQ(top, Ok(json::array({t + "/a.txt"})));
  // Depth first, in the order the file system lists each folder, joined with "/".
  std::vector<std::string> expected;
  // The walk descends into a folder at the point the iterator meets it, which gives the order the
  // function must report.
  std::function<void(const fs::path&, const std::string&)> walk = [&](const fs::path& p,
                                                                      const std::string& prefix) {
    for (const auto& e : fs::directory_iterator(p)) {
      const std::string name = e.path().filename().string();
      if (e.is_directory()) {
        walk(e.path(), prefix + name + "/");
      } else if (e.path().extension() != ".txt2") {
        expected.push_back(prefix + name);
      }
    }
  };
  walk(dir / "app" / "t", t + "/");
  // Four files: a.txt, sub/B.TXT, sub/deeper/c.txt and sub2/d.txt.
  EXPECT_EQ(expected.size(), 4u);
  // allDirs is also accepted as Boolean text in either case.
  for (const char* allDirs : {"TRUE", "true"}) {
    EXPECT_EQ(Call(40004, {{"dirPath", t}, {"fileMask", "*.txt"}, {"allDirs", allDirs}}),
              Ok(expected));
  }
}

TEST_F(FilesFunctions, Dialogs) {
  // The fixture's dialogs member records each request and its kind, and answers with answer.Path.
  dialogs.answer.Path = "/home/u/a.txt";
  // Of this fileTypes text, only the "Images|*.png" pair reaches the request. The title defaults
  // to "Open file" and the file name to empty.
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
  // A fileTypes text without "|" yields no types. The save title defaults to "Save file", and the
  // overwrite prompt is off unless asked for.
  EXPECT_EQ(Call(20002, {{"fileTypes", "*.png;*.jpg"}}), Ok("/home/u/a.txt"));
  EXPECT_EQ(dialogs.requests[2].Title, "Save file");
  EXPECT_TRUE(dialogs.requests[2].FileTypes.empty());
  EXPECT_FALSE(dialogs.requests[2].OverwritePrompt);

  dialogs.answer.Path = "/home/u/Data";
  // A folder answer gets a trailing "/", but the root "/" is not doubled.
  EXPECT_EQ(Call(20003), Ok("/home/u/Data/"));
  EXPECT_EQ(dialogs.kinds[3], TBridgeDialogKind::SelectFolder);
  dialogs.answer.Path = "/";
  EXPECT_EQ(Call(20003, {{"title", "Where"}}), Ok("/"));
  EXPECT_EQ(dialogs.requests[4].Title, "Where");

  // No path, as on cancel, gives an empty string from each dialog.
  dialogs.answer.Path.reset();
  for (const int id : {20001, 20002, 20003}) EXPECT_EQ(Call(id), Ok("")) << id;
  // The module went away while the dialog was open: nothing is sent.
  dialogs.answer.Abandoned = true;
  EXPECT_EQ(Call(20001), nullptr);
  // A Boolean that is none.
  EXPECT_EQ(Call(20002, {{"overwritePrompt", "maybe"}})[0], false);
}

// Packs "app/data/a.txt" into a zip with password "pw", loads its bytes into the archive, and
// gives the module that archive and an INI whose DirName is "app".
class ExtractFile : public FilesFunctions {
 protected:
  void SetUp() override {
    FilesFunctions::SetUp();
    const fs::path zipPath = dir / "a.zip";
    {
      // The block ends the writer's life before its file is read back.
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
  // An empty sourceFile counts as missing and is checked before targetFile.
  EXPECT_EQ(Call(30004, {{"sourceFile", ""}, {"targetFile", ""}}), Fail("Missing sourceFile"));
  EXPECT_EQ(Call(30004, {{"sourceFile", "/data/a.txt"}}), Fail("Missing targetFile"));
  // "/data/a.txt" is appended to DirName, so it names the entry "app/data/a.txt".
  EXPECT_EQ(Call(30004, {{"sourceFile", "/data/a.txt"}, {"targetFile", target}}), Ok(true));
  EXPECT_EQ(ReadAll(target), "from the archive");
  // No separator is inserted: data/a.txt names appdata/a.txt.
  WriteAll(target, "kept");
  EXPECT_EQ(Call(30004, {{"sourceFile", "data/a.txt"}, {"targetFile", target}}),
            Fail("File not found"));
  // A failed extraction leaves the target's old contents in place.
  EXPECT_EQ(ReadAll(target), "kept");
  // Entry names are matched without regard to case.
  EXPECT_EQ(Call(30004, {{"sourceFile", "/DATA/A.TXT"}, {"targetFile", target}}), Ok(true));
  const json reply =
      Call(30004, {{"sourceFile", "/data/a.txt"}, {"targetFile", (dir / "no" / "x").string()}});
  EXPECT_EQ(reply[0], false);
  // An extraction into a missing folder fails and does not create that folder.
  EXPECT_FALSE(fs::exists(dir / "no"));
}

}  // namespace
}  // namespace kru::test
