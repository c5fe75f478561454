// The archive reader on archives made by hand and by the zip tool: what opens,
// what can be read, and that damage ends a read without crash or runaway
// memory. KRU_WRITE_ZIP_CORPUS=<folder> also writes every crafted archive
// there (the fuzz corpus in fuzz/corpus/zip_reader_fuzz comes from it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "crafted_zip.h"
#include "shared/archive/zip_archive.h"
#include "support/files.h"
#include "support/process.h"

namespace kru {
namespace {

using test::CraftZip;
using test::Put16At;
using test::Put32At;

const std::string kText = [] {
  std::string s;
  for (int i = 0; i < 500; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}();

// Copies the string into a shared const buffer, the form SetStream takes.
std::shared_ptr<const TBytes> Bytes(const std::string& s) {
  return std::make_shared<const TBytes>(s.begin(), s.end());
}

// Central record fields.
constexpr std::size_t kFlags = 8, kMethod = 10, kCrc = 16, kPacked = 20, kSize = 24, kLocal = 42;

// Refused: SetStream throws. Intact: the full text reads back and verifies. Damaged: the archive
// opens but reading or verifying the entry fails. Unsupported: the entry is found but no reader is
// given.
enum class EResult { Refused, Intact, Damaged, Unsupported };

struct TCase {
  std::string Name;
  std::string Zip;
  EResult Result;
  std::string Password = "pw";
  bool Garbled = false;  // what comes out before the failure may be wrong
  bool AtOnce = false;   // fails before giving anything
};

std::vector<TCase> CraftedCases() {
  const test::TCraftedEntry stored{"a.txt", kText, 0, ""};
  const test::TCraftedEntry deflated{"a.txt", kText, 8, ""};
  const test::TCraftedEntry sealed{"a.txt", kText, 8, "pw"};
  const test::TCraftedEntry other{"b.txt", "other", 0, ""};
  std::vector<TCase> cases;
  // add never sets AtOnce. The distrusted cases below set it, because those entries must give no
  // bytes at all.
  auto add = [&](std::string name, std::string zip, EResult result, bool garbled = false) {
    cases.push_back({std::move(name), std::move(zip), result, "pw", garbled});
  };
  // Entries the directory already shows to be wrong give nothing at all.
  auto distrusted = [&](std::string name, std::string zip) {
    cases.push_back({std::move(name), std::move(zip), EResult::Damaged, "pw", false, true});
  };
  add("stored", CraftZip({stored}).Bytes, EResult::Intact);
  add("deflated", CraftZip({deflated}).Bytes, EResult::Intact);
  add("stored, encrypted", CraftZip({{"a.txt", kText, 0, "pw"}}).Bytes, EResult::Intact);
  add("deflated, encrypted", CraftZip({sealed}).Bytes, EResult::Intact);
  add("ZIP64 records", CraftZip({other, sealed}, true).Bytes, EResult::Intact);
  {
    const std::string comment = "PK\x05\x06 is in the comment";
    std::string z = CraftZip({deflated}).Bytes + comment;
    // The end record is written without a comment, so its comment-length field is the 2 bytes just
    // before the appended text. Setting it makes the comment legal, and the fake signature inside
    // it must not be taken for the real end record.
    Put16At(z, z.size() - comment.size() - 2, static_cast<std::uint16_t>(comment.size()));
    add("comment holding an end signature", z, EResult::Intact);
  }
  {
    auto z = CraftZip({other, deflated});
    // End+12 is the directory size in the end record. It is set 10 bytes short of the real
    // distance from the directory to the end record.
    Put32At(z.Bytes, z.End + 12, static_cast<std::uint32_t>(z.End - z.Directory - 10));
    add("truncated directory", z.Bytes, EResult::Refused);
  }
  {
    auto z = CraftZip({other, deflated});
    // End+8 and End+10 are the entry counts. Both claim 60000, far more records than the directory
    // bytes can hold.
    Put16At(z.Bytes, z.End + 8, 60000);
    Put16At(z.Bytes, z.End + 10, 60000);
    add("more entries than the directory can hold", z.Bytes, EResult::Refused);
  }
  {
    auto z = CraftZip({other, deflated}, true);
    // The ZIP64 locator is the 20 bytes before the end record, and its field at +8 is the ZIP64
    // end record's offset. Here it is pointed far past the file.
    Put32At(z.Bytes, z.End - 20 + 8, 0x7FFFFFF0);
    add("ZIP64 end record beyond the end", z.Bytes, EResult::Refused);
  }
  {
    auto z = CraftZip({other, deflated});
    // Central[1] is a.txt's record here. Its local header offset at +42 is pointed past the end.
    Put32At(z.Bytes, z.Central[1] + kLocal, 0x7FFFFFF0);
    distrusted("entry offset beyond the end", z.Bytes);
  }
  {
    auto z = CraftZip({other, deflated});
    // Points a.txt's local header offset at the start of the central directory.
    Put32At(z.Bytes, z.Central[1] + kLocal, static_cast<std::uint32_t>(z.Directory));
    distrusted("entry offset in the directory", z.Bytes);
  }
  {
    // b.txt's record points at a.txt's local header: both are distrusted.
    auto z = CraftZip({deflated, other});
    // Offset 0 is a.txt's own local header.
    Put32At(z.Bytes, z.Central[1] + kLocal, 0);
    distrusted("entries sharing their data", z.Bytes);
  }
  {
    // a.txt's data runs over b.txt's local header.
    auto z = CraftZip({stored, other});
    // a.txt is stored, so compressed and uncompressed sizes are both raised by 10. Its data then
    // reaches into b.txt's local header.
    Put32At(z.Bytes, z.Central[0] + kPacked, static_cast<std::uint32_t>(kText.size() + 10));
    Put32At(z.Bytes, z.Central[0] + kSize, static_cast<std::uint32_t>(kText.size() + 10));
    distrusted("overlapping entries", z.Bytes);
  }
  {
    auto z = CraftZip({stored, other});
    Put32At(z.Bytes, z.Central[0] + kPacked, static_cast<std::uint32_t>(kText.size() + 1000));
    Put32At(z.Bytes, z.Central[0] + kSize, static_cast<std::uint32_t>(kText.size() + 1000));
    distrusted("stored size larger than the data", z.Bytes);
  }
  {
    auto z = CraftZip({deflated});
    Put32At(z.Bytes, z.Central[0] + kSize, static_cast<std::uint32_t>(kText.size() + 1000));
    // Only inflating can show this mismatch, so the entry opens and fails while being read, rather
    // than being distrusted up front.
    add("deflated size larger than the stream gives", z.Bytes, EResult::Damaged);
  }
  {
    auto z = CraftZip({deflated});
    Put32At(z.Bytes, z.Central[0] + kSize, static_cast<std::uint32_t>(kText.size() - 1000));
    // The directory claims 3390 bytes, but the stream gives 4390.
    add("deflated size smaller than the stream gives", z.Bytes, EResult::Damaged);
  }
  {
    auto z = CraftZip({deflated});
    // A deflate stream as short as this one's cannot expand to almost 4 GiB, so the directory
    // alone proves it wrong.
    Put32At(z.Bytes, z.Central[0] + kSize, 0xFFFFFFF0u);
    distrusted("deflated size no stream of that length can give", z.Bytes);
  }
  {
    auto z = CraftZip({sealed});
    Put32At(z.Bytes, z.Central[0] + kPacked, 0xFFFFFFF0u);
    distrusted("packed size beyond the end", z.Bytes);
  }
  {
    auto z = CraftZip({deflated});
    // Flips the lowest bit of the stored CRC. The data is intact but fails the checksum.
    z.Bytes[z.Central[0] + kCrc] ^= 1;
    add("wrong checksum", z.Bytes, EResult::Damaged);
  }
  {
    auto z = CraftZip({deflated});
    // Halfway to the directory lies inside a.txt's compressed data, the only entry. Bytes given
    // before the damage is noticed may already be wrong, hence garbled.
    z.Bytes[z.Directory / 2] ^= 0x40;
    add("damaged deflate stream", z.Bytes, EResult::Damaged, true);
  }
  // With a wrong password, the output may be wrong and must also be empty, since the failure comes
  // before any byte.
  cases.push_back(
      {"wrong password", CraftZip({sealed}).Bytes, EResult::Damaged, "not pw", true, true});
  cases.push_back({"no password", CraftZip({sealed}).Bytes, EResult::Damaged, "", false, true});
  {
    auto z = CraftZip({{"a.txt", kText, 12, ""}});
    add("bzip2", z.Bytes, EResult::Unsupported);
  }
  {
    auto z = CraftZip({{"a.txt", kText, 99, "pw"}});
    add("AES", z.Bytes, EResult::Unsupported);
  }
  {
    auto z = CraftZip({sealed});
    // 0x41 sets the encryption bit (0x01) together with the strong-encryption bit (0x40).
    Put16At(z.Bytes, z.Central[0] + kFlags, 0x41);
    add("strong encryption", z.Bytes, EResult::Unsupported);
  }
  {
    auto z = CraftZip({deflated});
    Put16At(z.Bytes, z.Central[0] + kMethod, 14);
    add("LZMA", z.Bytes, EResult::Unsupported);
  }
  return cases;
}

// Check runs one case through the whole reading API: open, lookup, whole extraction, then a
// separate reader. It checks that they agree on size, prefix, Verify and KnownDamaged.
void Check(const TCase& c) {
  SCOPED_TRACE(c.Name);
  TZipArchive archive;
  archive.SetPassword(c.Password);
  if (c.Result == EResult::Refused) {
    // A refused archive must also leave the object closed.
    EXPECT_THROW(archive.SetStream(Bytes(c.Zip)), EZipError);
    EXPECT_FALSE(archive.IsOpen());
    return;
  }
  ASSERT_NO_THROW(archive.SetStream(Bytes(c.Zip)));
  // The lookup is in upper case, so it also checks that FindFile folds ASCII case.
  ASSERT_GE(archive.FindFile("A.TXT"), 0);
  std::string text;
  const bool intact = archive.TryExtractToStream("a.txt", text);
  EXPECT_EQ(intact, c.Result == EResult::Intact);
  auto reader = archive.OpenReader("a.txt");
  if (c.Result == EResult::Unsupported) {
    // Unsupported entries have no readable size, open no reader, and extract nothing.
    EXPECT_FALSE(archive.ReadableSize("a.txt"));
    EXPECT_FALSE(reader);
    EXPECT_TRUE(text.empty());
    return;
  }
  ASSERT_TRUE(reader);
  const auto size = archive.ReadableSize("a.txt");
  ASSERT_TRUE(size);
  // Never more than the directory declares, and only up to the first damage.
  EXPECT_LE(text.size(), *size);
  if (!c.Garbled) {
    // Unless garbled, whatever came out must be a correct prefix of kText.
    EXPECT_EQ(kText.compare(0, text.size(), text), 0);
  }
  if (c.Result == EResult::Intact) {
    EXPECT_EQ(text, kText);
  }
  if (c.AtOnce) {
    EXPECT_TRUE(text.empty());
  }
  // Verify is true only for intact entries. After these reads, every non-intact entry must be
  // recorded as known damaged.
  EXPECT_EQ(reader->Verify(), c.Result == EResult::Intact);
  EXPECT_EQ(archive.KnownDamaged("a.txt"), c.Result != EResult::Intact);
}

TEST(ZipCrafted, OpensReadsOrRefusesEachArchive) {
  for (const TCase& c : CraftedCases()) Check(c);
  // The corpus is written from a second, identical CraftedCases() call. A name like "stored,
  // encrypted" becomes crafted-stored--encrypted.zip.
  if (const char* corpus = std::getenv("KRU_WRITE_ZIP_CORPUS")) {
    for (const TCase& c : CraftedCases()) {
      std::string file = c.Name;
      for (char& ch : file) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '-';
      }
      test::WriteAll(std::filesystem::path(corpus) / ("crafted-" + file + ".zip"), c.Zip);
    }
  }
}

TEST(ZipCrafted, ArchivesOfTheZipTool) {
  test::TTempDir dir;
  test::WriteAll(dir / "a.txt", kText);
  const struct {
    const char* Command;
    EResult Result;
  } cases[] = {
      {"zip -q -e -P pw e.zip a.txt", EResult::Intact},
      {"zip -q -fz z64.zip a.txt", EResult::Intact},
      {"zip -q -fz -P pw z64e.zip a.txt", EResult::Intact},
      {"zip -q -P pw - a.txt > piped.zip", EResult::Intact},
      {"zip -q -Z bzip2 bz.zip a.txt", EResult::Unsupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    const auto made = test::Shell("cd " + test::Quote(dir.Path().string()) + " && " + c.Command);
    ASSERT_EQ(made.ExitCode, 0) << made.Output;
    std::string file = c.Command;
    // Cuts the command at ".zip", then keeps the last word. "zip -q -P pw - a.txt > piped.zip"
    // gives "piped", and "zip -q -e -P pw e.zip a.txt" gives "e"; ".zip" is then added back.
    file = file.substr(0, file.find(".zip"));
    file = file.substr(file.rfind(' ') + 1) + ".zip";
    // The TCase defaults apply: password "pw", not garbled, not at once.
    Check({file, test::ReadAll(dir / file), c.Result});
  }
  // The encrypted ones again with a wrong password.
  for (const char* file : {"e.zip", "z64e.zip", "piped.zip"}) {
    // Marked garbled, but AtOnce is left false, so these cases do not require empty output.
    Check({std::string(file) + ", wrong password", test::ReadAll(dir / file), EResult::Damaged,
           "wrong", true});
  }
}

}  // namespace
}  // namespace kru
