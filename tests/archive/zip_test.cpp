/*
 * Tests the zip writer and reader together. SetUp writes a password-protected archive of five
 * entries, one from memory and four from files, and checks that OnBytesWritten reported every
 * content byte. The tests then read it back, check case folding in lookups, check that failed
 * extractions return quietly, walk the raw records to check their layout, use the zip and unzip
 * tools from both sides, and feed damaged copies to the reader.
 */
#include <gtest/gtest.h>

#include <map>

#include "shared/archive/calculations.h"
#include "shared/archive/zip_archive.h"
#include "shared/archive/zip_writer.h"
#include "support/files.h"
#include "support/process.h"

namespace kru {
namespace {

using test::Quote;
using test::Shell;
using test::TTempDir;

const std::string kPassword = "g7Zt-Bk2@Dc9#Dj4!Fd6$Ay8%C";

std::shared_ptr<const TBytes> Bytes(const std::string& s) {
  return std::make_shared<const TBytes>(s.begin(), s.end());
}

// Little-endian: the byte at at+3 becomes the high byte. "PK\x05\x06" reads as 0x06054B50.
std::uint32_t U32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
  return v;
}
std::uint16_t U16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) |
                                    (static_cast<std::uint8_t>(s[at + 1]) << 8));
}

class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entries include an empty file, a 3 MiB file spanning several buffers, and a name with a
    // two-byte UTF-8 character.
    Contents = {
        {"kru.ini", "[App]\r\nID=demo\r\n"},
        {"app/index.html", "<!doctype html><p>Hello</p>"},
        {"app/css/empty.css", ""},
        {"app/img/big.bin", test::RandomBytes(3 * 1024 * 1024 + 17, 7)},  // spans several buffers
        {"app/caf\xC3\xA9.txt", "caf\xC3\xA9"},
    };
    for (const auto& [name, content] : Contents) test::WriteAll(Dir / "src" / name, content);
    TZipWriter writer(ZipPath, kPassword);
    std::uint64_t reported = 0;
    // The callback sums whatever counts it receives. The total must equal all content bytes,
    // including the 0 of the empty file.
    writer.OnBytesWritten = [&](std::uint64_t n) { reported += n; };
    for (const auto& [name, content] : Contents) {
      // kru.ini goes through AddBytes and the rest through AddFile, so both writer paths are
      // covered.
      if (name == "kru.ini") {
        writer.AddBytes(name, content);
      } else {
        writer.AddFile(name, Dir / "src" / name);
      }
    }
    writer.Finish();
    std::uint64_t total = 0;
    for (const auto& [name, content] : Contents) total += content.size();
    EXPECT_EQ(reported, total);
    Zip = test::ReadAll(ZipPath);
  }

  TTempDir Dir;
  std::filesystem::path ZipPath = Dir / "out.zip";
  std::map<std::string, std::string> Contents;
  std::string Zip;
};

TEST_F(ZipTest, WrittenArchiveReadsBackWithThePassword) {
  TZipArchive archive;
  archive.SetPassword(kPassword);
  archive.SetStream(Bytes(Zip));
  for (const auto& [name, content] : Contents) {
    SCOPED_TRACE(name);
    EXPECT_GE(archive.FindFile(name), 0);
    std::string text;
    archive.ExtractToStream(name, text);
    EXPECT_EQ(text, content);
    // ExtractToStream appends to the target, so the existing 'x' stays in front.
    TBytes bytes{'x'};  // appended at the end of what is there
    archive.ExtractToStream(name, bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "x" + content);
  }
  const auto entries = archive.Entries();
  ASSERT_EQ(entries.size(), Contents.size());
  for (const auto& e : entries) {
    EXPECT_TRUE(e.Encrypted) << e.Name;
    EXPECT_EQ(e.Size, Contents.at(e.Name).size());
  }
}

TEST_F(ZipTest, FindFileIgnoresAsciiCaseOnly) {
  TZipArchive archive;
  archive.SetStream(Bytes(Zip));
  // FindFile returns an entry index, or -1 when there is none.
  const int ini = archive.FindFile("kru.ini");
  ASSERT_GE(ini, 0);
  EXPECT_EQ(archive.FindFile("KRU.INI"), ini);
  EXPECT_EQ(archive.FindFile("Kru.Ini"), ini);
  EXPECT_GE(archive.FindFile("APP/CSS/EMPTY.CSS"), 0);
  EXPECT_GE(archive.FindFile("APP/CAF\xC3\xA9.TXT"), 0);
  // The upper-case form of the accented letter has different UTF-8 bytes and is not folded, so
  // there is no match.
  EXPECT_EQ(archive.FindFile("APP/CAF\xC3\x89.TXT"), -1);  // only ASCII letters fold
  // A trailing space is not trimmed. The folder prefix "app" is not an entry, and an empty name
  // matches nothing.
  EXPECT_EQ(archive.FindFile("kru.ini "), -1);
  EXPECT_EQ(archive.FindFile("app"), -1);
  EXPECT_EQ(archive.FindFile(""), -1);
}

TEST_F(ZipTest, FailedExtractionsRaiseNothing) {
  TZipArchive archive;
  archive.SetStream(Bytes(Zip));
  std::string target;
  // Missing entry: target stays empty and nothing throws.
  archive.ExtractToStream("missing.txt", target);  // no entry
  EXPECT_EQ(target, "");
  // Every entry is encrypted, so without a password nothing comes out.
  archive.ExtractToStream("kru.ini", target);  // no password set
  EXPECT_EQ(target, "");
  archive.SetPassword("wrong password");
  archive.ExtractToStream("app/img/big.bin", target);
  // With a wrong password, the only requirement is that the real content does not come out.
  EXPECT_NE(target, Contents["app/img/big.bin"]);

  TZipArchive closed;
  // A stream was never set: extraction returns quietly and the lookup gives -1.
  closed.ExtractToStream("kru.ini", target);
  EXPECT_EQ(closed.FindFile("kru.ini"), -1);
}

TEST_F(ZipTest, EveryEntryIsStoredAndEncryptedWithADataDescriptor) {
  // End of central directory: no comment, so it is the last 22 bytes.
  ASSERT_GE(Zip.size(), 22u);
  // The end record has no comment, so it is the final 22 bytes.
  const std::size_t eocd = Zip.size() - 22;
  ASSERT_EQ(U32(Zip, eocd), 0x06054B50u);
  EXPECT_EQ(U16(Zip, eocd + 20), 0) << "archive comment";
  const std::uint16_t count = U16(Zip, eocd + 10);
  EXPECT_EQ(count, Contents.size());
  // The directory offset is at eocd+16, and the entry count read above was at eocd+10.
  std::size_t p = U32(Zip, eocd + 16);
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(U32(Zip, p), 0x02014B50u);
    const std::uint16_t flags = U16(Zip, p + 8);
    const std::string name = Zip.substr(p + 46, U16(Zip, p + 28));
    SCOPED_TRACE(name);
    // Bit 0x1 marks encryption and bit 0x8 a data descriptor. Both must be set.
    EXPECT_EQ(flags & 0x0009, 0x0009);
    EXPECT_EQ(U16(Zip, p + 6), 20) << "version needed";
    EXPECT_EQ(U16(Zip, p + 10), 0) << "method";
    // Method 0 stores data as is, and the 12-byte encryption header is the only difference between
    // the two sizes.
    EXPECT_EQ(U32(Zip, p + 20), U32(Zip, p + 24) + 12) << "compressed = stored + 12";
    EXPECT_EQ(name.find('\\'), std::string::npos);
    const std::size_t local = U32(Zip, p + 42);
    EXPECT_EQ(U32(Zip, local), 0x04034B50u);
    // The local header must carry the same flags as its central record.
    EXPECT_EQ(U16(Zip, local + 6), flags);
    // A central record is 46 fixed bytes plus the name, extra field (length at +30) and comment
    // (length at +32).
    p += 46 + name.size() + U16(Zip, p + 30) + U16(Zip, p + 32);
  }
}

TEST(ZipWriter, RefusesNamesThatAreNotUtf8) {
  // A reader refuses the whole archive when one UTF-8 flagged name is not UTF-8.
  TTempDir dir;
  TZipWriter writer(dir / "out.zip", kPassword);
  writer.AddBytes("app/caf\xC3\xA9.txt", "ok");
  // A lone 0xE9 byte is not valid UTF-8, so AddBytes throws. The writer still finishes with the
  // one good entry.
  EXPECT_THROW(writer.AddBytes("app/caf\xE9.txt", "latin-1"), EZipWriteError);
  writer.Finish();
  TZipArchive archive;
  archive.SetStream(Bytes(test::ReadAll(dir / "out.zip")));
  ASSERT_EQ(archive.Entries().size(), 1u);
}

TEST_F(ZipTest, UnzipNeedsThePassword) {
  // unzip must test and print the entries with the password. Below, no password or a wrong one
  // must fail without printing "Hello".
  const auto ok = Shell("unzip -t -P " + Quote(kPassword) + " " + Quote(ZipPath.string()));
  EXPECT_EQ(ok.ExitCode, 0) << ok.Output;
  const auto content =
      Shell("unzip -p -P " + Quote(kPassword) + " " + Quote(ZipPath.string()) + " app/index.html");
  EXPECT_EQ(content.Output, Contents["app/index.html"]);
  for (const std::string& options :
       {std::string("-t"), std::string("-p"), std::string("-p -P wrong")}) {
    const auto r = Shell("unzip " + options + " " + Quote(ZipPath.string()) + " app/index.html");
    EXPECT_NE(r.ExitCode, 0) << options;
    EXPECT_EQ(r.Output.find("Hello"), std::string::npos) << options;
  }
}

TEST(ZipReader, ReadsArchivesOfTheZipTool) {
  TTempDir dir;
  test::WriteAll(dir / "a.txt", std::string(5000, 'a') + "end");
  struct TCase {
    const char* Name;
    std::string Command;
  } cases[] = {
      {"deflated, encrypted", "zip -q -P pw deflated.zip a.txt"},
      {"stored, encrypted", "zip -q -0 -P pw stored.zip a.txt"},
      // Written to a pipe, so every entry gets a data descriptor.
      {"streamed, encrypted", "zip -q -0 -P pw - a.txt > streamed.zip"},
      {"deflated, plain", "zip -q plain.zip a.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto made = Shell("cd " + Quote(dir.Path().string()) + " && " + c.Command);
    ASSERT_EQ(made.ExitCode, 0) << made.Output;
  }
  for (const char* file : {"deflated.zip", "stored.zip", "streamed.zip", "plain.zip"}) {
    SCOPED_TRACE(file);
    TZipArchive archive;
    archive.SetPassword("pw");
    archive.SetStream(Bytes(test::ReadAll(dir / file)));
    std::string text;
    archive.ExtractToStream("A.TXT", text);
    EXPECT_EQ(text, std::string(5000, 'a') + "end");
  }
}

TEST_F(ZipTest, DamagedArchivesAreRefusedOrReadWithoutCrash) {
  std::string badDirectory = Zip;
  // The directory offset is read from the end record at eocd+16.
  const std::size_t cd = U32(Zip, Zip.size() - 22 + 16);
  // Overwrites the first signature byte of the first central record.
  badDirectory[cd] = 'X';
  std::string badOffset = Zip;
  // Sets the low byte of the offset to 0xFF and the high byte to 0x7F. The offset becomes at least
  // 0x7F0000FF, far past the file.
  badOffset[Zip.size() - 22 + 16] = '\xFF';
  badOffset[Zip.size() - 22 + 19] = '\x7F';
  // "last bytes missing" cuts 3 bytes, so the 22-byte end record is incomplete.
  const std::pair<const char*, std::string> refused[] = {
      {"empty", ""},
      {"not a zip", "just some text that is not an archive at all"},
      {"truncated", Zip.substr(0, Zip.size() / 2)},
      {"last bytes missing", Zip.substr(0, Zip.size() - 3)},
      {"broken central directory", badDirectory},
      {"directory offset beyond the end", badOffset},
  };
  for (const auto& [name, bytes] : refused) {
    SCOPED_TRACE(name);
    TZipArchive archive;
    EXPECT_THROW(archive.SetStream(Bytes(bytes)), EZipError);
    EXPECT_FALSE(archive.IsOpen());
    EXPECT_EQ(archive.FindFile("kru.ini"), -1);
  }

  // Damaged entry data: the archive opens; the extraction stops quietly.
  std::string badData = Zip;
  // XORs bytes 1000 to 1999 with 0x5A. The directory at the end is untouched, so the archive still
  // opens.
  for (std::size_t i = 1000; i < 2000; ++i) badData[i] = static_cast<char>(badData[i] ^ 0x5A);
  TZipArchive archive;
  archive.SetPassword(kPassword);
  archive.SetStream(Bytes(badData));
  for (const auto& [name, content] : Contents) {
    std::string text;
    archive.ExtractToStream(name, text);
    // Output may exceed the real content by at most 65536 bytes, which checks that damage cannot
    // make extraction grow without bound.
    EXPECT_LE(text.size(), content.size() + 65536);
  }
}

}  // namespace
}  // namespace kru
