// Writing files as a page does: a fixture application packed with kestrune around the real
// runtime and engine, in a real window, writes into its work folder ($TMPDIR) with
// kru.files.writeFile, kru.files.appendTextFile and kru.folders.createDirs and reports the
// results in a file (with writeTextFile); the test checks them against the file system.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/files.h"
#include "support/packed_app.h"
#include "support/windows.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace test;

TEST(FileWriting, PageWritesBytesAppendsTextsAndMakesFolders) {
  TTempDir dir("kru-file-writing");
  const fs::path work = dir / "work";
  // 3145729 bytes, one more than a multiple of 3. That makes the Base64 of the "large" row end in
  // padding.
  const std::string source = RandomBytes(3 * 1024 * 1024 + 1, 22);
  WriteAll(work / "source.bin", source);
  WriteAll(work / "keep.bin", "kept");
  // Starts with a BOM and ends in CRLF. The append check later expects "+more" added directly
  // after, with no second BOM and no new line break.
  WriteAll(work / "notes.txt", "\xEF\xBB\xBFnotes\r\n");
  fs::create_directories(work / "dir");
  ASSERT_EQ(mkfifo((work / "pipe").c_str(), 0600), 0);

  const fs::path exe = dir / "WritingApp";
  const TRunResult packed = PackApp(
      {"[App]\r\nID=kru.test.writing\r\nName=Writing\r\nDirName=site\r\nDynamicAppTitle=1\r\n",
       KRU_FIXTURE_APP_DIR},
      exe);
  ASSERT_EQ(packed.ExitCode, 0) << packed.Output;
  auto env = HomeEnvironment(dir / "home");
  env["TMPDIR"] = work.string();
  auto app = StartApp(exe, env);
  // The final Running() check catches a wait that ended because the app exited rather than because
  // it reported.
  ASSERT_TRUE(
      WaitUntil([&] { return !FindWindows("wrote", app->Pid()).empty() || !app->Running(); },
                120) &&
      app->Running())
      << "the page did not report";
  std::string text = ReadAll(work / "results.json");
  // A leading UTF-8 BOM is stripped, because the JSON parser would reject it.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  const json r = json::parse(text, nullptr, false);
  ASSERT_TRUE(r.is_object()) << text;
  // Rejection messages quote absolute paths, so expectations are built from the work folder plus a
  // slash.
  const std::string w = work.string() + "/";
  // Returns the rejection text, or "not rejected: " plus the reply's JSON. A failed EXPECT_EQ then
  // shows what actually came back.
  const auto rejected = [&](const char* key) {
    const json& v = r[key];
    return v.is_object() && v.contains("rejected") && v["rejected"].is_string()
               ? v["rejected"].get<std::string>()
               : "not rejected: " + v.dump();
  };

  // writeFile
  const struct {
    const char* key;
    const char* file;
    std::string bytes;
  } written[] = {
      {"empty", "empty.bin", ""},
      {"oneByte", "one.bin", "\xFF"},
      {"large", "large.bin", source},
      {"newFolders", "new/deeper/three.bin", std::string("\0\1\2", 3)},
  };
  // Each row needs a true reply, a regular file, and byte-equal contents. On mismatch only the
  // size is printed, because printing the 3 MiB contents would not help.
  for (const auto& row : written) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(r[row.key], true);
    EXPECT_TRUE(fs::is_regular_file(work / row.file));
    EXPECT_TRUE(ReadAll(work / row.file) == row.bytes) << fs::file_size(work / row.file);
  }
  EXPECT_EQ(r["largeBack"], true);
  EXPECT_EQ(rejected("notBase64"), "Invalid Base64 text: character \"*\" at position 4");
  EXPECT_EQ(rejected("folder"), "Cannot create file \"" + w + "dir\". Is a directory");
  EXPECT_EQ(rejected("underFile"),
            "Cannot create file \"" + w + "keep.bin/x.bin\". Not a directory");
  EXPECT_EQ(rejected("noContents"), "Missing contents");
  EXPECT_EQ(rejected("noPath"), "Missing filePath");
  // Refused writes leave the file as it was and nothing beside it.
  EXPECT_EQ(ReadAll(work / "keep.bin"), "kept");
  // No name containing ".tmp" may remain in the work folder after the refused writes.
  for (const auto& entry : fs::directory_iterator(work)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }

  // appendTextFile
  EXPECT_EQ(r["append"], json::array({true, true, true}));
  // The three appends created log/ and the file. Both "\n" and "\r\n" are stored as given, and no
  // BOM is added to the new file.
  EXPECT_EQ(ReadAll(work / "log" / "today.txt"), "one\nt\xC3\xA9o\r\nthree");
  EXPECT_EQ(r["appendExisting"], true);
  EXPECT_EQ(ReadAll(work / "notes.txt"), "\xEF\xBB\xBFnotes\r\n+more");
  EXPECT_EQ(rejected("appendFolder"), "Cannot append to file \"" + w + "dir\". Is a directory");
  EXPECT_EQ(rejected("appendUnderFile"),
            "Cannot append to file \"" + w + "keep.bin/x.txt\". Not a directory");
  EXPECT_EQ(rejected("appendPipe"), "Cannot append to file \"" + w + "pipe\". Not a regular file");
  EXPECT_EQ(rejected("appendNoContents"), "Missing contents");

  // createDirs
  EXPECT_EQ(r["dirs"], true);
  // Creating folders that already exist must also succeed.
  EXPECT_EQ(r["dirsAgain"], true);
  EXPECT_TRUE(fs::is_directory(work / "a" / "b" / "c"));
  EXPECT_EQ(rejected("dirsUnderFile"), "Cannot create folder \"" + w + "keep.bin/sub/more\". \"" +
                                           w + "keep.bin\" is a file, not a folder");
  EXPECT_EQ(rejected("dirsOnFile"), "Cannot create folder \"" + w + "keep.bin\". \"" + w +
                                        "keep.bin\" is a file, not a folder");
  EXPECT_EQ(rejected("dirsNoPath"), "Missing dirPath");
  // None of the refused calls may have ended the application.
  EXPECT_TRUE(app->Running());
}

}  // namespace
}  // namespace kru
