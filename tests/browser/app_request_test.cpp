// Answers to the browser's file:/// requests: archive, executable folder and
// absolute path, the content types, and the failures that must not crash.

#include "shared/browser/app_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "shared/archive/zip_archive.h"
#include "shared/archive/zip_writer.h"

namespace fs = std::filesystem;
using namespace kru;

namespace {

// The bytes are turned into a string so bodies can be compared with EXPECT_EQ.
std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class AppRequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the folder name keeps concurrent runs apart. Any leftover folder from an
    // earlier run is removed first.
    root_ = fs::temp_directory_path() / ("kru-appreq-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "exe/img");
    fs::create_directories(root_ / "abs");
    std::ofstream(root_ / "exe/img/a.png") << "exe-folder-png";
    std::ofstream(root_ / "abs/pic.png") << "absolute-png";
    std::ofstream(root_ / "exe/secret.txt") << "beside";
    {
      // The archive is written with the password "pw". Its entries test a space in a name, an
      // upper-case extension, a non-ASCII name containing '#', a binary body starting with NUL,
      // and an empty file. img/logo.png exists only in the archive, and img/a.png only in the exe
      // folder.
      TZipWriter writer(root_ / "app.zip", "pw");
      const std::pair<const char*, std::string_view> entries[] = {
          {"app/index.html", "<p>index</p>"},     {"app/css/site main.css", "body{}"},
          {"app/lib/app.mjs", "export {}"},       {"app/lib/app.JS", "var a;"},
          {"app/caf\xC3\xA9 #1.txt", "accented"}, {"app/mod.wasm", std::string_view("\0asm", 4)},
          {"app/img/logo.png", "archive-png"},    {"app/empty.txt", ""},
      };
      for (const auto& [name, data] : entries) writer.AddBytes(name, data);
      writer.Finish();
    }
    // The archive bytes are read back once into a shared buffer. Each test's TZipArchive uses that
    // buffer, and the damaged-entry test copies it.
    std::ifstream in(root_ / "app.zip", std::ios::binary);
    bytes_ = std::make_shared<TBytes>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  // Each test gets a fresh zip_ on the shared bytes. AppDirPath ends with "/", and the archive
  // folder is "app".
  void SetUp() override {
    zip_.SetPassword("pw");
    zip_.SetStream(bytes_);
    source_.HandleRequests = true;
    source_.ExeZip = &zip_;
    source_.AppDirName = "app";
    source_.AppDirPath = (root_ / "exe").string() + "/";
  }

  static inline fs::path root_;
  static inline std::shared_ptr<TBytes> bytes_;
  TZipArchive zip_;
  TAppRequestSource source_;
};

TEST_F(AppRequestTest, ServesFromTheThreePlacesWithTheirTypes) {
  const std::string abs = "file://" + (root_ / "abs/pic.png").string();
  const struct {
    std::string uri;
    const char* body;
    const char* contentType;  // nullptr: only checks there is no charset
  } cases[] = {
      {"file:///index.html", "<p>index</p>", "Content-Type: text/html; charset=utf-8"},
      {"FILE:///Index.HTML", "<p>index</p>", "Content-Type: text/html; charset=utf-8"},
      {"file:///css/site%20main.css?v=3", "body{}", "Content-Type: text/css; charset=utf-8"},
      {"file:///lib/app.mjs", "export {}", "Content-Type: text/javascript; charset=utf-8"},
      {"file:///lib/app.JS", "var a;", "Content-Type: text/javascript; charset=utf-8"},
      {"file:///caf%C3%A9%20%231.txt", "accented", "Content-Type: text/plain; charset=utf-8"},
      {"file:///mod.wasm", "", nullptr},
      {"file:///img/logo.png", "archive-png", nullptr},
      {"file:///img/a.png", "exe-folder-png", nullptr},
      {abs, "absolute-png", nullptr},
      {abs + "?x=1", "absolute-png", nullptr},
      {"file:///empty.txt", "", "Content-Type: text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const auto response = ResolveAppRequest(c.uri, source_);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->StatusCode, 200);
    EXPECT_EQ(response->ReasonPhrase, "OK");
    if (c.contentType) {
      // Text types get a charset, and the Content-Type line is always followed, after CRLF, by
      // Accept-Ranges: bytes.
      EXPECT_EQ(response->Headers, std::string(c.contentType) + "\r\nAccept-Ranges: bytes");
    } else {
      EXPECT_TRUE(response->Headers.starts_with("Content-Type: "));
      EXPECT_EQ(response->Headers.find("charset"), std::string::npos);
    }
    // The wasm body cannot be held in a C string because it contains a NUL, so its size is checked
    // separately below.
    if (c.uri != "file:///mod.wasm") {
      EXPECT_EQ(Text(response->Content), c.body);
    }
  }
  EXPECT_EQ(ResolveAppRequest("file:///mod.wasm", source_)->Content.size(), 4u);
  EXPECT_EQ(AppRequestMimeType("lib/mod.WASM"), "application/wasm");
}

TEST_F(AppRequestTest, LeavesUntouchedWhatIsNotOurs) {
  // None of these is answered: other schemes, the bare root, a missing file, an encoded NUL, and
  // an encoded slash reaching outside the folder. Setting HandleRequests to false turns off even a
  // valid request.
  const char* uris[] = {
      "https://example.com/index.html",
      "data:text/html,hi",
      "about:blank",
      "file:///",
      "file:///missing.html",
      "file:///nul%00.html",
      "file:///..%2Fsecret.txt",
  };
  for (const char* uri : uris) EXPECT_FALSE(ResolveAppRequest(uri, source_).has_value()) << uri;
  source_.HandleRequests = false;
  EXPECT_FALSE(ResolveAppRequest("file:///index.html", source_).has_value());
}

// An empty AppDirName or a null ExeZip skips the archive step only. The exe folder still serves
// img/a.png.
TEST_F(AppRequestTest, ArchiveStepNeedsFolderNameAndArchive) {
  source_.AppDirName.clear();
  EXPECT_FALSE(ResolveAppRequest("file:///index.html", source_).has_value());
  source_.AppDirName = "app";
  source_.ExeZip = nullptr;
  EXPECT_FALSE(ResolveAppRequest("file:///index.html", source_).has_value());
  EXPECT_TRUE(ResolveAppRequest("file:///img/a.png", source_).has_value());
}

TEST_F(AppRequestTest, FailuresAnswerServerErrorWithoutCrashing) {
  // An entry that cannot be deciphered extracts to nothing.
  TZipArchive wrong;
  wrong.SetPassword("not-the-password");
  wrong.SetStream(bytes_);
  source_.ExeZip = &wrong;
  auto response = ResolveAppRequest("file:///index.html", source_);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->StatusCode, 500);
  // An entry whose bytes were changed in the archive: full length, wrong checksum.
  auto damaged = std::make_shared<TBytes>(*bytes_);
  const std::string name = "app/index.html";
  const auto at = std::search(damaged->begin(), damaged->end(), name.begin(), name.end());
  ASSERT_NE(at, damaged->end());
  // Local header: the name, no extra field, the 12-byte encryption header, then the data.
  *(at + name.size() + 12 + 3) ^= 0x20;
  TZipArchive changed;
  changed.SetPassword("pw");
  changed.SetStream(damaged);
  source_.ExeZip = &changed;
  response = ResolveAppRequest("file:///index.html", source_);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->StatusCode, 500);
  // The working archive is restored for the last case.
  source_.ExeZip = &zip_;
  // A regular file that cannot be read.
  response = ResolveAppRequest("file:///proc/self/mem", source_);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->StatusCode, 500);
}

TEST(AppRequestPath, DecodesEveryEscape) {
  const std::pair<const char*, const char*> cases[] = {
      {"file:///a%20b.html", "a b.html"},
      {"file:///caf%c3%a9.html?x=%41", "caf\xC3\xA9.html"},
      {"file:///x%2", "x%2"},
      {"file:///100%.txt", "100%.txt"},
      {"file:///a/file:///b", "a/b"},
      {"file:///p.html#frag", "p.html"},
      {"http://x/y", ""},
  };
  for (const auto& [uri, path] : cases) EXPECT_EQ(AppRequestPath(uri), path) << uri;
}

TEST(ContentTypeHeaderValue, CharsetOnlyForText) {
  const std::pair<const char*, const char*> cases[] = {
      {"text/css", "text/css; charset=utf-8"},
      {"application/json", "application/json; charset=utf-8"},
      {"image/svg+xml", "image/svg+xml; charset=utf-8"},
      {"application/wasm", "application/wasm"},
      {"image/png", "image/png"},
      {"font/woff2", "font/woff2"},
      {"application/octet-stream", "application/octet-stream"},
  };
  for (const auto& [type, value] : cases) EXPECT_EQ(ContentTypeHeaderValue(type), value) << type;
}

}  // namespace
