// Reading one entry in pieces through a reader of its own: any start, any
// piece size, stored or deflated, several threads at once, and damage found
// at the latest when the last byte has been read.

#include <gtest/gtest.h>

#include <thread>

#include "shared/archive/zip_archive.h"
#include "shared/archive/zip_writer.h"
#include "support/files.h"
#include "support/process.h"

namespace kru {
namespace {

using test::TTempDir;

// 3 MiB plus 1001 bytes of seeded random data: many 64 KiB pieces, and deflate gains little on it.
const std::string kContent = test::RandomBytes(3 * 1024 * 1024 + 1001, 11);

std::shared_ptr<const TBytes> Bytes(const std::string& s) {
  return std::make_shared<const TBytes>(s.begin(), s.end());
}

// Flips one byte in the middle of the named entry's data.
std::string Damaged(std::string zip, const std::string& name) {
  // Local header signature. Each match is checked by the entry name stored at offset 30.
  const std::string header("PK\x03\x04", 4);
  for (auto at = zip.find(header); at != std::string::npos; at = zip.find(header, at + 4)) {
    auto u16 = [&](std::size_t o) {
      return static_cast<std::uint8_t>(zip[o]) | static_cast<std::uint8_t>(zip[o + 1]) << 8;
    };
    // The name length is at +26. Headers of other entries are skipped.
    if (zip.compare(at + 30, u16(at + 26), name) != 0) continue;
    // Entry data starts after the 30-byte header, the name, and the extra field (length at +28).
    // The +12 skips the encryption header, and +100000 lands well inside the 3 MiB of data.
    zip[at + 30 + u16(at + 26) + u16(at + 28) + 12 + 100000] ^= 0x01;
    return zip;
  }
  ADD_FAILURE() << "no entry " << name;
  return zip;
}

// ReadRest reads until Read gives 0 (clean end) or a negative value (failure). On failure it sets
// *failed and still returns the bytes read so far.
std::string ReadRest(TZipEntryReader& reader, std::size_t piece, bool* failed) {
  std::string out;
  std::vector<char> buffer(piece);
  for (;;) {
    const std::int64_t n = reader.Read(buffer.data(), buffer.size());
    if (n < 0) {
      *failed = true;
      return out;
    }
    if (n == 0) return out;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

class ZipEntryReaderTest : public ::testing::Test {
 protected:
  // stored.zip comes from TZipWriter and deflated.zip from the zip tool, both with the password
  // "pw". The source file is written under Dir/app so the tool stores the name app/big.bin.
  void SetUp() override {
    {
      TZipWriter writer(Dir / "stored.zip", "pw");
      writer.AddBytes("app/big.bin", kContent);
      // The block ends the writer right after Finish, before the zip tool runs in the same folder.
      writer.Finish();
    }
    test::WriteAll(Dir / "app/big.bin", kContent);
    const auto made = test::Shell("cd " + test::Quote(Dir.Path().string()) +
                                  " && zip -q -P pw deflated.zip app/big.bin");
    ASSERT_EQ(made.ExitCode, 0) << made.Output;
  }
  // Open reuses the fixture's single Archive. The password is set before the stream, as the other
  // tests in this file also do.
  TZipArchive& Open(const std::string& zip) {
    Archive.SetPassword("pw");
    Archive.SetStream(Bytes(zip));
    return Archive;
  }

  TTempDir Dir;
  TZipArchive Archive;
};

TEST_F(ZipEntryReaderTest, GivesTheEntryFromAnyStartInAnyPieces) {
  // The cases cover a start at 0, odd 7-byte pieces from 1, a start past 1 MiB, and a start at the
  // very end, where the first Read gives 0 and the expected rest is empty.
  struct TCase {
    std::uint64_t Skip;
    std::size_t Piece;
  } cases[] = {{0, 1 << 16}, {0, 8192}, {1, 7}, {1024 * 1024 + 3, 65536}, {kContent.size(), 10}};
  for (const char* file : {"stored.zip", "deflated.zip"}) {
    Open(test::ReadAll(Dir / file));
    // ReadableSize takes the name in any ASCII case.
    ASSERT_EQ(Archive.ReadableSize("APP/BIG.BIN"), kContent.size());
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(file) + " from " + std::to_string(c.Skip));
      auto reader = Archive.OpenReader("app/big.bin");
      ASSERT_TRUE(reader);
      ASSERT_TRUE(reader->Skip(c.Skip));
      bool failed = false;
      EXPECT_TRUE(ReadRest(*reader, c.Piece, &failed) == kContent.substr(c.Skip));
      EXPECT_FALSE(failed);
      EXPECT_TRUE(reader->Verify());
    }
    EXPECT_FALSE(Archive.OpenReader("app/missing.bin"));
  }
}

TEST_F(ZipEntryReaderTest, ReadersOnSeveralThreadsDoNotDisturbEachOther) {
  Open(test::ReadAll(Dir / "deflated.zip"));
  std::vector<std::thread> threads;
  std::vector<int> good(6, 0);
  for (std::size_t i = 0; i < good.size(); ++i) {
    // Each thread writes only its own slot. The vector holds int rather than bool because
    // std::vector<bool> packs bits, and writes to neighbouring elements from different threads
    // would race.
    threads.emplace_back([&, i] {
      auto reader = Archive.OpenReader("app/big.bin");
      bool failed = false;
      // Piece sizes 4096 to 4101 differ from thread to thread, so the readers do not move in step.
      good[i] = reader && ReadRest(*reader, 4096 + i, &failed) == kContent && !failed;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good, std::vector<int>(6, 1));
}

TEST_F(ZipEntryReaderTest, DamageFailsTheReadAndIsRememberedForLaterRequests) {
  for (const char* file : {"stored.zip", "deflated.zip"}) {
    SCOPED_TRACE(file);
    Open(Damaged(test::ReadAll(Dir / file), "app/big.bin"));
    // Nothing is known damaged before any read of the entry.
    EXPECT_FALSE(Archive.KnownDamaged("app/big.bin"));
    // A part before the damage reads fine; proving the entry intact does not.
    auto part = Archive.OpenReader("app/big.bin");
    std::string head(1000, '\0');
    // The damage sits 100000 bytes into the data, so the first 1000 bytes read correctly.
    ASSERT_EQ(part->Read(head.data(), head.size()), 1000);
    EXPECT_EQ(head, kContent.substr(0, 1000));
    // Verify has to reach the damaged byte and fail. The failure is then recorded on the archive.
    EXPECT_FALSE(part->Verify());
    EXPECT_TRUE(Archive.KnownDamaged("app/big.bin"));

    // Opened again so the next reader starts from the unread damaged bytes.
    Open(Damaged(test::ReadAll(Dir / file), "app/big.bin"));
    auto whole = Archive.OpenReader("app/big.bin");
    bool failed = false;
    ReadRest(*whole, 65536, &failed);
    EXPECT_TRUE(failed);  // never a clean end
    // After a failed read, further reads keep failing instead of resuming.
    EXPECT_EQ(whole->Read(head.data(), head.size()), -1);
    EXPECT_TRUE(Archive.KnownDamaged("app/big.bin"));
  }
}

TEST_F(ZipEntryReaderTest, WrongPasswordFailsAtTheFirstRead) {
  Archive.SetPassword("not the password");
  Archive.SetStream(Bytes(test::ReadAll(Dir / "stored.zip")));
  auto reader = Archive.OpenReader("app/big.bin");
  ASSERT_TRUE(reader);
  char byte;
  // The wrong password fails the very first byte, rather than handing out wrong data.
  EXPECT_EQ(reader->Read(&byte, 1), -1);
}

}  // namespace
}  // namespace kru
