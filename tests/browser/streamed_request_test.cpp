// Range answers for small entries (extracted whole) and large ones (read in
// pieces while they are sent), a large damaged entry whose body fails, and
// bodies dropped while their thread reads ahead.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "shared/archive/zip_archive.h"
#include "shared/archive/zip_writer.h"
#include "shared/browser/app_request.h"
#include "shared/browser/archive_body_stream.h"

namespace fs = std::filesystem;
using namespace kru;

namespace {

std::string Random(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

const std::string kSmall = "0123456789abcdefghij";
const std::string kLarge = Random(kStreamedEntrySize * 2 + 333, 5);

// Flips one byte in the middle of the named entry's data.
std::string Damaged(std::string zip, const std::string& name) {
  const std::string header("PK\x03\x04", 4);
  for (auto at = zip.find(header); at != std::string::npos; at = zip.find(header, at + 4)) {
    auto u16 = [&](std::size_t o) {
      return static_cast<std::uint8_t>(zip[o]) | static_cast<std::uint8_t>(zip[o + 1]) << 8;
    };
    if (zip.compare(at + 30, u16(at + 26), name) != 0) continue;
    zip[at + 30 + u16(at + 26) + u16(at + 28) + 12 + kLarge.size() / 2] ^= 0x01;
    return zip;
  }
  ADD_FAILURE() << "no entry " << name;
  return zip;
}

// The body as the engine reads it: piece by piece until the end or a failure.
struct TBody {
  std::string Bytes;
  bool Failed = false;
};
TBody ReadBody(TAppResponse& response) {
  TBody body;
  if (!response.Body) {
    body.Bytes.assign(response.Content.begin(), response.Content.end());
    return body;
  }
  auto stream = MakeCom<TArchiveBodyStream>(std::move(response.Body), response.BodyFirst,
                                            response.BodyLength);
  std::uint64_t length = 0;
  EXPECT_TRUE(Succeeded(stream->Stat(&length)));
  EXPECT_EQ(length, response.BodyLength);
  char buffer[8192];
  for (;;) {
    std::size_t n = 0;
    if (Failed(stream->Read(buffer, sizeof buffer, &n))) {
      body.Failed = true;
      return body;
    }
    if (n == 0) return body;
    body.Bytes.append(buffer, n);
  }
}

class StreamedRequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path path =
        fs::temp_directory_path() / ("kru-streamed-" + std::to_string(::getpid()) + ".zip");
    {
      TZipWriter writer(path, "pw");
      writer.AddBytes("app/small.txt", kSmall);
      writer.AddBytes("app/large.webm", kLarge);
      writer.Finish();
    }
    std::ifstream in(path, std::ios::binary);
    gZip = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(path);
  }
  void Open(const std::string& zip) {
    zip_.SetPassword("pw");
    zip_.SetStream(std::make_shared<TBytes>(zip.begin(), zip.end()));
    source_.HandleRequests = true;
    source_.ExeZip = &zip_;
    source_.AppDirName = "app";
  }
  static inline std::string gZip;
  TZipArchive zip_;
  TAppRequestSource source_;
};

TEST_F(StreamedRequestTest, RangesOfSmallAndLargeEntries) {
  Open(gZip);
  struct TCase {
    const char* Range;
    int Status;
    std::uint64_t First, Length;  // of the whole file for 200
  };
  for (const auto& [uri, content] :
       {std::pair{"file:///small.txt", kSmall}, std::pair{"file:///large.webm", kLarge}}) {
    const std::uint64_t size = content.size();
    const TCase cases[] = {
        {"", 200, 0, size},
        {"bytes=0-4", 206, 0, 5},             // start
        {"bytes=7-12", 206, 7, 6},            // middle
        {"bytes=-3", 206, size - 3, 3},       // suffix
        {"bytes=5-", 206, 5, size - 5},       // open-ended
        {"bytes=0-999999999", 206, 0, size},  // end cut to the file
        {"bytes=0-1,4-5", 200, 0, size},      // several: all of it
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(uri) + " " + c.Range);
      auto response = ResolveAppRequest(uri, source_, c.Range);
      ASSERT_TRUE(response.has_value());
      EXPECT_EQ(response->StatusCode, c.Status);
      EXPECT_NE(response->Headers.find("Accept-Ranges: bytes"), std::string::npos);
      const std::string contentRange = "Content-Range: bytes " + std::to_string(c.First) + "-" +
                                       std::to_string(c.First + c.Length - 1) + "/" +
                                       std::to_string(size);
      EXPECT_EQ(response->Headers.find(contentRange) != std::string::npos, c.Status == 206);
      EXPECT_EQ(static_cast<bool>(response->Body), size > kStreamedEntrySize);
      const TBody body = ReadBody(*response);
      EXPECT_FALSE(body.Failed);
      EXPECT_TRUE(body.Bytes == content.substr(c.First, c.Length));
    }
    for (const char* beyond : {"bytes=999999999-", "bytes=-0"}) {
      SCOPED_TRACE(std::string(uri) + " " + beyond);
      auto response = ResolveAppRequest(uri, source_, beyond);
      ASSERT_TRUE(response.has_value());
      EXPECT_EQ(response->StatusCode, 416);
      EXPECT_NE(response->Headers.find("Content-Range: bytes */" + std::to_string(size)),
                std::string::npos);
      EXPECT_FALSE(response->Body);
      EXPECT_TRUE(response->Content.empty());
    }
  }
}

TEST_F(StreamedRequestTest, DamagedLargeEntryFailsItsBodyThenAnswers500) {
  // The header goes out before the damage can be known; the body then ends
  // with a failure instead of a clean end, also for a part before the damage.
  for (const char* range : {"", "bytes=0-99"}) {
    SCOPED_TRACE(range);
    Open(Damaged(gZip, "app/large.webm"));
    auto response = ResolveAppRequest("file:///large.webm", source_, range);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->StatusCode, *range ? 206 : 200);
    EXPECT_TRUE(ReadBody(*response).Failed);
    // Once known, the entry is refused before anything is sent.
    auto again = ResolveAppRequest("file:///large.webm", source_, range);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->StatusCode, 500);
    EXPECT_FALSE(again->Body);
  }
}

TEST_F(StreamedRequestTest, ReadyPiecesAndReadsGiveTheSameBody) {
  // The engine takes what is ready without waiting and reads the rest; the end
  // and a failure come from reads alone.
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "intact");
    Open(damaged ? Damaged(gZip, "app/large.webm") : gZip);
    auto response = ResolveAppRequest("file:///large.webm", source_, "bytes=5-");
    ASSERT_TRUE(response.has_value());
    auto stream = MakeCom<TArchiveBodyStream>(std::move(response->Body), response->BodyFirst,
                                              response->BodyLength);
    std::string body;
    char buffer[8192];
    HRESULT hr = S_OK;
    for (std::size_t n = 1; n > 0;) {
      while (stream->ReadReady(buffer, sizeof buffer, &n) == S_OK) body.append(buffer, n);
      EXPECT_EQ(n, 0u);
      hr = stream->Read(buffer, sizeof buffer, &n);
      if (Failed(hr)) break;
      body.append(buffer, n);
    }
    EXPECT_EQ(Failed(hr), damaged);
    // A damaged body fails after all its bytes (those after the damage differ).
    EXPECT_EQ(body.size(), kLarge.size() - 5);
    if (!damaged) {
      EXPECT_TRUE(body == kLarge.substr(5));
    }
  }
}

TEST_F(StreamedRequestTest, BodiesDroppedMidwayStopTheirThread) {
  // Dropped before a read, while skipping to the range, after a piece (its
  // thread then waits for room), and after verifying is under way. A hang or
  // a leak is the fault.
  Open(gZip);
  struct TCase {
    const char* Range;
    std::size_t Pieces;
  };
  const TCase cases[] = {
      {"", 0}, {"", 1}, {"bytes=2000000-", 1}, {"bytes=0-99", 1}, {"", 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Range) + " after " + std::to_string(c.Pieces) + " pieces");
    auto response = ResolveAppRequest("file:///large.webm", source_, c.Range);
    ASSERT_TRUE(response.has_value());
    auto stream = MakeCom<TArchiveBodyStream>(std::move(response->Body), response->BodyFirst,
                                              response->BodyLength);
    char buffer[8192];
    for (std::size_t i = 0; i < c.Pieces; ++i) {
      std::size_t n = 0;
      ASSERT_TRUE(Succeeded(stream->Read(buffer, sizeof buffer, &n)));
    }
    if (c.Pieces > 0) {
      // Let the thread fill its buffer and wait for room.
      for (int i = 0; i < 100; ++i) std::this_thread::yield();
    }
    stream = nullptr;
  }
}

}  // namespace
