// Requests too large for the message channel, as a person's application meets them: a fixture
// application packed with kestrune around the real runtime and engine, in a real window. Its
// page (app/page.js) writes a 5 MB text and a 5 MB Base64 file through window.kru, and a
// sandboxed frame tries to write through the same channel; the page reports what it saw in
// the document title, which the window caption follows. Runs inside its own display
// (tests/support/with_display.sh).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/files.h"
#include "support/packed_app.h"
#include "support/process.h"
#include "support/windows.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace test;

class BigRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = dir_ / "work";
    fs::create_directories(work_);
    fs::create_directories(dir_ / "home");
    const fs::path exe = dir_ / "BigApp";
    const TRunResult packed =
        PackApp({"[App]\r\nID=kru.test.bigrequests\r\nName=Large Requests\r\nDirName=site\r\n"
                 "DynamicAppTitle=1\r\nWidth=640\r\nHeight=480\r\n",
                 KRU_FIXTURE_APP_DIR},
                exe);
    ASSERT_EQ(packed.ExitCode, 0) << packed.Output;
    auto env = HomeEnvironment(dir_ / "home");
    env["TMPDIR"] = work_.string();
    process_ = StartApp(exe, env);
  }

  void TearDown() override { process_.reset(); }

  // The page's report, once its caption shows one.
  json Report(double seconds) {
    const std::string prefix = "kru-test 0 ";
    std::string caption;
    WaitUntil(
        [&] {
          const auto ids = FindWindows("(kru-test|Large).*", process_->Pid());
          caption = ids.empty() ? "" : WindowName(ids.front());
          return caption.rfind(prefix, 0) == 0 || !process_->Running();
        },
        seconds);
    if (caption.rfind(prefix, 0) != 0) {
      ADD_FAILURE() << "the page reported nothing; caption: " << caption;
      return json();
    }
    json report = json::parse(caption.substr(prefix.size()), nullptr, false);
    EXPECT_FALSE(report.is_discarded()) << caption;
    return report;
  }

  TTempDir dir_{"kru-big-requests"};
  fs::path work_;
  std::unique_ptr<TProcess> process_;
};

TEST_F(BigRequests, PageWritesLargeFilesAndSandboxedFrameCannot) {
  const json r = Report(150);
  ASSERT_TRUE(r.is_object()) << r;

  // The application's document has the channel, and both writes took it.
  EXPECT_EQ(r["large"], "function");
  EXPECT_EQ(r["text"], true) << r["text"];
  EXPECT_EQ(r["base64"], true) << r["base64"];

  // The text file: byte order mark, each line ended by CR LF, the UTF-8 exactly as sent.
  const std::string line =
      "h\xC3\xA9llo w\xC3\xB6rld \xE2\x82\xAC \xF0\x9F\x98\x80 0123456789abcdef\r\n";
  std::string expected = "\xEF\xBB\xBF";
  for (int i = 0; i < r["lines"].get<int>(); ++i) expected += line;
  const std::string text = ReadAll(work_ / "big.txt");
  EXPECT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected) << "the text file differs from what the page sent";

  const std::size_t bytes = r["base64Bytes"].get<std::size_t>();
  std::string binary(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) binary[i] = static_cast<char>(i % 251);
  const std::string decoded = ReadAll(work_ / "big.bin");
  EXPECT_EQ(decoded.size(), bytes);
  EXPECT_TRUE(decoded == binary) << "the decoded file differs from what the page sent";

  // Failures come back as rejections of the call that asked.
  EXPECT_EQ(r["missingPath"], json({{"rejected", "Missing filePath"}}));
  EXPECT_TRUE(r["badBase64"].contains("rejected")) << r["badBase64"];
  EXPECT_FALSE(fs::exists(work_ / "bad.bin"));

  // The sandboxed frame gets no channel, and a request it forges to the address it was told is
  // refused: neither of its files exists.
  ASSERT_EQ(r["bridgeKnown"], true);
  const json& frame = r["frame"];
  EXPECT_EQ(frame["large"], "undefined") << frame;
  EXPECT_FALSE(frame["forged"].contains("resolved") &&
               frame["forged"]["resolved"].get<std::string>().rfind("200", 0) == 0)
      << frame;
  EXPECT_FALSE(fs::exists(work_ / "frame-kru.txt"));
  EXPECT_FALSE(fs::exists(work_ / "frame-forged.txt"));
}

}  // namespace
}  // namespace kru
