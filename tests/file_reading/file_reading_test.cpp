// Reading files as a page does: a fixture application packed with kestrune around the real
// runtime and engine, in a real window, reads files of its work folder ($TMPDIR) with
// kru.files.readTextFile and kru.files.readFile and reports the results in its title.

#include <glib.h>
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

// The limit is 16 MiB, that is 16777216 bytes. largest.bin is exactly this size and must be read,
// while large.bin is one byte more and must be refused.
constexpr std::uintmax_t kLimit = 16 * 1024 * 1024;

// g_base64_encode returns a newly allocated C string, which is copied into the result and then
// released with g_free.
std::string Base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  const std::string result = text;
  g_free(text);
  return result;
}

TEST(FileReading, PageReadsTextsAndBytesWithinTheLimit) {
  TTempDir dir("kru-file-reading");
  const fs::path work = dir / "work";
  std::string bytes;
  // All 256 byte values, so the Base64 comparison covers every possible byte.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // Starts with a UTF-8 BOM, which the expected text further down lacks, while the CRLF and LF
  // line endings must survive unchanged.
  WriteAll(work / "text.txt", "\xEF\xBB\xBFh\xC3\xA9llo\r\nw\xC3\xB6rld\n\xF0\x9F\x98\x80");
  WriteAll(work / "bytes.bin", bytes);
  WriteAll(work / "empty.bin", "");
  ASSERT_EQ(mkfifo((work / "pipe").c_str(), 0600), 0);
  // The comma operator creates the empty file first and then yields its path. resize_file then
  // extends it to the wanted size without writing data.
  fs::resize_file((WriteAll(work / "large.bin", ""), work / "large.bin"), kLimit + 1);
  fs::resize_file((WriteAll(work / "largest.bin", ""), work / "largest.bin"), kLimit);

  const fs::path exe = dir / "ReadingApp";
  const TRunResult packed = PackApp(
      {"[App]\r\nID=kru.test.reading\r\nName=Reading\r\nDirName=site\r\nDynamicAppTitle=1\r\n",
       KRU_FIXTURE_APP_DIR},
      exe);
  ASSERT_EQ(packed.ExitCode, 0) << packed.Output;
  auto env = HomeEnvironment(dir / "home");
  env["TMPDIR"] = work.string();
  auto app = StartApp(exe, env);
  std::string caption;
  WaitUntil(
      [&] {
        // Keeps the name of the last matching window. Waiting ends once a caption is seen or the
        // app has exited, with a 120-second limit.
        for (const auto& w : FindWindows("read .*", app->Pid())) caption = WindowName(w);
        return !caption.empty() || !app->Running();
      },
      120);
  ASSERT_EQ(caption.rfind("read ", 0), 0u) << "the page did not report: " << caption;
  // The "read " prefix is 5 characters. Parsing without exceptions yields a discarded value on bad
  // JSON, which then fails is_object.
  const json r = json::parse(caption.substr(5), nullptr, false);
  ASSERT_TRUE(r.is_object()) << caption;

  EXPECT_EQ(r["text"], "h\xC3\xA9llo\r\nw\xC3\xB6rld\n\xF0\x9F\x98\x80");
  EXPECT_EQ(r["written"], true);
  EXPECT_EQ(r["roundTrip"], "a\r\nb\r\n");
  EXPECT_EQ(r["bytes"], Base64(bytes));
  EXPECT_EQ(r["empty"], "");
  EXPECT_EQ(r["missingArg"], json({{"rejected", "Missing filePath"}}));
  EXPECT_EQ(r["missingFile"], json({{"rejected", "No such file or directory"}}));
  EXPECT_EQ(r["folder"], json({{"rejected", "Is a directory"}}));
  EXPECT_EQ(r["pipe"], json({{"rejected", "Not a regular file"}}));
  EXPECT_EQ(r["large"], json({{"rejected", "File too large"}}));
  // The page reports the length of the Base64 text, computed as (n+2)/3*4. For 16777216 bytes that
  // is 5592406*4 = 22369624.
  EXPECT_EQ(r["largest"], (kLimit + 2) / 3 * 4);
}

}  // namespace
}  // namespace kru
