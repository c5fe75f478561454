// The resource editor on real Windows executables built with mingw-w64 (build_samples.sh),
// checked with an independent reader: wrestool from icoutils and objdump.

#include "shared/exe_resources/exe_resources.h"

#include <gtest/gtest.h>

#include <regex>

#include "exe_resources/ico_builder.h"
#include "shared/exe_resources/icon_file.h"
#include "shared/exe_resources/pe_image.h"
#include "support/files.h"
#include "support/process.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using test::Quote;
using test::Shell;

// Pristine sample executables; tests only edit copies made by Sample inside the fixture's
// temporary folder.
const fs::path kSamples = KRU_PE_SAMPLES_DIR;

// A view over the string's bytes without copying; it is valid only while the string lives
// unchanged.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Widens ASCII to UTF-16LE by following each byte with a zero: "Ab" becomes 'A',0,'b',0. Bytes
// above 0x7F are not converted.
std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Each test gets a fresh temporary folder FDir. Samples and icons are written into it, the editor
// changes them, and the results are read back with wrestool and objdump. FFiles holds the folder's
// file count that failure checks compare against.
class ExeResources : public ::testing::Test {
 protected:
  // Passing a different name lets one sample be copied several times. overwrite_existing makes a
  // repeated call restore the copy to the pristine sample.
  fs::path Sample(const std::string& name, const std::string& as = "") {
    const fs::path copy = FDir / (as.empty() ? name : as);
    fs::copy_file(kSamples / name, copy, fs::copy_options::overwrite_existing);
    return copy;
  }
  fs::path Ico(const std::string& bytes, const std::string& name = "new.ico") {
    test::WriteAll(FDir / name, bytes);
    return FDir / name;
  }
  // wrestool -l prints one "--type=N --name=... --language=..." line per resource, which the tests
  // search as plain text.
  static std::string Resources(const fs::path& exe) {
    const auto r = Shell("wrestool -l " + Quote(exe.string()));
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return r.Output;
  }
  // wrestool writes a few bytes more after an icon group's last image, even for files fresh
  // from the linker; what counts is that the icon file comes first.
  static bool ExtractedIconIs(const fs::path& exe, const std::string& ico) {
    return Extract(exe, "--type=14 --name=MAINICON").substr(0, ico.size()) == ico;
  }
  static std::string Extract(const fs::path& exe, const std::string& selection) {
    // Stderr is discarded so Output holds only the extracted resource bytes.
    const auto r = Shell("wrestool -x " + selection + " " + Quote(exe.string()) + " 2>/dev/null");
    EXPECT_EQ(r.ExitCode, 0);
    return r.Output;
  }
  // objdump reads the headers; the checksum it prints must be the file's own.
  static void ExpectValidImage(const fs::path& exe) {
    const auto r = Shell("objdump -p " + Quote(exe.string()));
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    std::smatch m;
    // The checksum is captured as hex digits and parsed with base 16 below.
    ASSERT_TRUE(std::regex_search(r.Output, m, std::regex("CheckSum\\s+([0-9a-fA-F]+)")));
    const std::string bytes = test::ReadAll(exe);
    const TPeImage image(AsBytes(bytes));
    // PeChecksum recomputes the sum over the whole file, skipping the checksum field found by
    // TPeImage.
    EXPECT_EQ(std::stoul(m[1].str(), nullptr, 16),
              PeChecksum(AsBytes(bytes), image.CheckSumOffset()));
    // objdump must also be able to read the section table.
    const auto h = Shell("objdump -h " + Quote(exe.string()));
    EXPECT_EQ(h.ExitCode, 0) << h.Output;
  }
  // The exact EExeResourceError message is required, the file must be byte-identical afterwards,
  // and the folder must hold FilesBefore() entries. The caller must therefore call CountFiles
  // first; otherwise FFiles is 0 from SetUp and the count check fails.
  void ExpectIconFailure(const fs::path& exe, const fs::path& ico, const std::string& message) {
    const std::string before = test::ReadAll(exe);
    try {
      ChangeExeIcon(exe, ico);
      // Reached only when ChangeExeIcon returned without throwing.
      ADD_FAILURE() << "no failure, expected " << message;
    } catch (const EExeResourceError& e) {
      EXPECT_EQ(e.what(), message);
    }
    EXPECT_TRUE(test::ReadAll(exe) == before) << "the executable changed";
    EXPECT_EQ(std::distance(fs::directory_iterator(FDir.Path()), fs::directory_iterator()),
              FilesBefore())
        << "a temporary file was left behind";
  }
  std::ptrdiff_t FilesBefore() const { return FFiles; }
  void SetUp() override { FFiles = 0; }
  void CountFiles() {
    FFiles = std::distance(fs::directory_iterator(FDir.Path()), fs::directory_iterator());
  }

  test::TTempDir FDir{"kru-exeres"};
  std::ptrdiff_t FFiles = 0;
};

// ICO layout used by the byte patches: a 6-byte header, then 16-byte entries with the size at +8
// and the offset at +12. The first entry's size is at 14 and its offset at 18; the second entry's
// are at 30 and 34.
TEST(IconFile, ValidityTable) {
  const std::string oneImage = test::IcoBytes({{16, "abcd"}});
  std::string beyond = oneImage;
  // Dropping the last byte leaves the only image one byte short of its stated size.
  beyond.pop_back();
  std::string overflow = oneImage;
  // An offset of 0xFFFFFFFF makes offset plus size wrap around in 32 bits, which must still be
  // refused.
  overflow.replace(18, 4, std::string("\xFF\xFF\xFF\xFF", 4));  // image offset
  std::string mz = oneImage;
  // An MZ signature overwrites the reserved zero field, so an executable is not taken for an icon.
  mz[0] = 'M';
  mz[1] = 'Z';
  const std::string twoImages = test::IcoBytes({{16, "abcd"}, {32, "efgh"}});
  std::string repeated = twoImages;  // the second entry names the first image's bytes
  repeated.replace(34, 4, twoImages.substr(18, 4));
  std::string overlapping = twoImages;  // the second image begins inside the first
  // The second image starts at 6+32+4 = 42; one less is 41, inside the first image's bytes 38..41.
  overlapping[34] = static_cast<char>(overlapping[34] - 1);
  std::string emptyAtSamePlace = twoImages;  // an empty image shares nothing
  // With a size of zero, sharing the first image's offset does not count as overlap.
  emptyAtSamePlace.replace(30, 4, std::string(4, '\0'));
  emptyAtSamePlace.replace(34, 4, twoImages.substr(18, 4));
  const struct {
    const char* Name;
    std::string Bytes;
    bool Valid;
  } cases[] = {
      {"empty", "", false},
      {"five bytes", std::string(5, '\0'), false},
      {"no images", std::string("\0\0\1\0\0\0", 6), true},
      {"directory beyond the end", std::string("\0\0\1\0\2\0", 6) + std::string(16, '\0'), false},
      {"an executable", mz, false},
      {"last image ends at the end", oneImage, true},
      {"last image one byte beyond", beyond, false},
      {"offset and size overflow", overflow, false},
      {"two images side by side", twoImages, true},
      {"an image named twice", repeated, false},
      {"images that overlap", overlapping, false},
      {"an empty image where another lies", emptyAtSamePlace, true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidIconFile(AsBytes(c.Bytes)), c.Valid) << c.Name;
}

// Small icons fit where the old ones were; a large one makes the resources grow, into the
// last section's place or into a new section.
TEST_F(ExeResources, NewIconImagesAreWhatAnotherReaderSees) {
  // All three images are at most 48 pixels; the large set adds a 256-pixel image that cannot fit
  // where the old images were.
  const std::string small = test::IcoOfColours({{16, 0xFF0000}, {32, 0x00FF00}, {48, 0x0000FF}});
  const std::string large = test::IcoOfColours({{16, 0x123456}, {256, 0x3366CC}});
  for (const char* sample : {"sample.exe", "sample_debug.exe", "sample_last.exe"}) {
    for (const std::string* ico : {&small, &large}) {
      SCOPED_TRACE(std::string(sample) + (ico == &small ? " small icon" : " large icon"));
      const fs::path exe = Sample(sample);
      ChangeExeIcon(exe, Ico(*ico));
      const std::string list = Resources(exe);
      // One type-3 image resource is expected per icon image.
      const std::size_t images = ico == &small ? 3 : 2;
      for (std::size_t i = 0; i < images; ++i) {
        // New images are numbered from 100 upward with language 1033.
        EXPECT_NE(list.find("--type=3 --name=" + std::to_string(100 + i) + " --language=1033"),
                  std::string::npos)
            << list;
      }
      // The trailing space keeps this from matching names such as 100.
      EXPECT_EQ(list.find("--type=3 --name=1 "), std::string::npos) << "old image kept:\n" << list;
      EXPECT_NE(list.find("--type=14 --name='MAINICON' --language=1033"), std::string::npos);
      // The version resource (type 16) must survive the icon change.
      EXPECT_NE(list.find("--type=16 --name=1"), std::string::npos) << "version block lost";
      EXPECT_TRUE(ExtractedIconIs(exe, *ico)) << "the icon read back differs";
      ExpectValidImage(exe);
    }
  }
}

// A signature no longer matches an edited image: its table goes, and the file stays valid.
TEST_F(ExeResources, CertificateTableIsDroppedByAnEdit) {
  const fs::path exe = Sample("sample.exe");
  std::string bytes = test::ReadAll(exe);
  const std::size_t unsigned_size = bytes.size();
  const TPeImage image(AsBytes(bytes));
  // For the certificate directory, the first dword is a file offset and the second a size, each 4
  // bytes little-endian.
  const std::size_t entry = image.DirectoryOffset(TPeImage::kCertificateDirectory);
  // The first 4 bytes of a size_t are its low bytes only on a little-endian host. 0x18 is the
  // 24-byte table appended below.
  const std::string le[] = {std::string(reinterpret_cast<const char*>(&unsigned_size), 4),
                            std::string("\x18\0\0\0", 4)};
  bytes.replace(entry, 4, le[0]);
  bytes.replace(entry + 4, 4, le[1]);
  bytes += std::string(24, '\x5A');
  test::WriteAll(exe, bytes);
  ASSERT_NE(Shell("objdump -p " + Quote(exe.string())).Output.find("Security Directory"),
            std::string::npos);
  // An image small enough for the tree to stay where it was: only the table goes.
  ChangeExeIcon(exe, Ico(test::IcoBytes({{16, "tiny"}})));
  const std::string after = test::ReadAll(exe);
  // The file shrinks back to its unsigned length: the table is gone and the tree did not grow.
  EXPECT_EQ(after.size(), unsigned_size);
  EXPECT_EQ(after.find(std::string(24, '\x5A')), std::string::npos);
  const TPeImage edited(AsBytes(after));
  EXPECT_EQ(edited.DirectoryRva(TPeImage::kCertificateDirectory), 0u);
  EXPECT_EQ(edited.DirectorySize(TPeImage::kCertificateDirectory), 0u);
  ExpectValidImage(exe);
}

TEST_F(ExeResources, IconFileSizeLimitIsOneMebibyte) {
  for (const std::size_t total : {std::size_t{1048576}, std::size_t{1048577}}) {
    SCOPED_TRACE(total);
    const fs::path exe = Sample("sample.exe");
    // One image that fills the file to its last byte.
    const std::string ico = test::IcoBytes({{256, std::string(total - 22, 'x')}});
    ASSERT_EQ(ico.size(), total);
    const fs::path icoPath = Ico(ico);
    if (total == 1048576) {
      ChangeExeIcon(exe, icoPath);
      EXPECT_TRUE(ExtractedIconIs(exe, ico)) << "the icon read back differs";
      ExpectValidImage(exe);
    } else {
      // The count is taken before the failing call so that any temporary file left behind shows
      // up.
      CountFiles();
      ExpectIconFailure(exe, icoPath, "Icon file is too large");
    }
  }
}

TEST_F(ExeResources, FailuresNameTheirCauseAndLeaveTheExecutableUnchanged) {
  std::string beyond = test::IcoOfColours({{16, 0xFF0000}});
  beyond.pop_back();  // the last image now ends one byte beyond the file
  const fs::path badIco = Ico(beyond, "beyond.ico");
  const fs::path goodIco = Ico(test::IcoOfColours({{16, 0xFF0000}}), "good.ico");
  // A real executable saved under an .ico name, to check the content is examined and not the
  // extension.
  const fs::path exeAsIcon = Sample("sample_noicon.exe", "exe_as_icon.ico");
  const fs::path noIcon = Sample("sample_noicon.exe");
  const fs::path text = FDir / "text.exe";
  test::WriteAll(text, "not an executable at all, just some text");
  const fs::path cut = FDir / "cut.exe";
  // Only the first 600 bytes of a sample are kept.
  test::WriteAll(cut, test::ReadAll(kSamples / "sample.exe").substr(0, 600));
  // Damaged resource trees: an absurd entry count runs past the section; a subdirectory
  // that is the root itself would loop forever.
  const auto damage = [&](const std::string& name, std::size_t offset, const std::string& with) {
    const fs::path exe = Sample("sample.exe", name);
    std::string bytes = test::ReadAll(exe);
    const TPeImage image(AsBytes(bytes));
    const auto at = image.FileOffsetOf(image.DirectoryRva(TPeImage::kResourceDirectory), 32);
    EXPECT_TRUE(at.has_value());
    bytes.replace(*at + offset, with.size(), with);
    test::WriteAll(exe, bytes);
    return exe;
  };
  // 0xFF 0x7F is 32767 entries, little-endian.
  const fs::path garbled = damage("garbled.exe", 14, "\xFF\x7F");
  // The high bit marks a subdirectory; offset 0 points back at the root.
  const fs::path looped = damage("looped.exe", 20, std::string("\0\0\0\x80", 4));
  CountFiles();
  const struct {
    fs::path Exe;
    fs::path Ico;
    const char* Message;
  } cases[] = {
      {Sample("sample.exe"), badIco, "Icon file is invalid"},
      {Sample("sample.exe"), exeAsIcon, "Icon file is invalid"},
      {noIcon, goodIco, "FindResource failed (1)"},
      {text, goodIco, "BeginUpdateResource failed (1)"},
      {cut, goodIco, "BeginUpdateResource failed (1)"},
      {garbled, goodIco, "LoadLibraryEx failed (1)"},
      {looped, goodIco, "LoadLibraryEx failed (1)"},
  };
  // Taken after the case table, since building it copies samples into the folder.
  CountFiles();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Exe.filename().string() + " + " + c.Ico.filename().string());
    ExpectIconFailure(c.Exe, c.Ico, c.Message);
  }
  // A missing icon file throws too; its message is not checked.
  EXPECT_THROW(ChangeExeIcon(Sample("sample.exe"), FDir / "missing.ico"), EExeResourceError);
}

TEST_F(ExeResources, VersionTextsAreRewrittenInPlace) {
  const fs::path exe = Sample("sample.exe");
  // -R extracts the raw version resource, so sizes and UTF-16 texts can be compared directly.
  const std::string before = Extract(exe, "-R --type=16");
  ASSERT_NE(before.find(Utf16("1.0.0.0")), std::string::npos);
  ASSERT_TRUE(UpdateExeInfo(exe, {{"CompanyName", "Acme"},
                                  {"FileVersion", "2.5.0.17-beta"},
                                  {"Comments", "100% sure: %s %d %%"},
                                  {"LegalTrademarks", "not in the block"},
                                  {"ProductName", "Caf\xC3\xA9"}}));
  const std::string after = Extract(exe, "-R --type=16");
  // The same size shows the texts were overwritten inside the existing block, not reallocated.
  EXPECT_EQ(after.size(), before.size());
  // The old FileVersion left room for 7 characters and a terminator.
  EXPECT_NE(after.find(Utf16("FileVersion") + std::string(4, '\0') + Utf16("2.5.0.1") +
                       std::string(2, '\0')),
            std::string::npos);
  // A shorter value is ended by a UTF-16 terminator, and the old value's text disappears.
  EXPECT_NE(after.find(Utf16("Acme") + std::string(2, '\0')), std::string::npos);
  EXPECT_EQ(after.find(Utf16("Old Company")), std::string::npos);
  // printf-style characters are stored literally.
  EXPECT_NE(after.find(Utf16("100% sure: %s %d %%") + std::string(2, '\0')), std::string::npos);
  // UTF-8 "Café" arrives as UTF-16: the é is stored as 0xE9 0x00.
  EXPECT_NE(after.find(std::string("C\0a\0f\0\xE9\0\0\0", 10)), std::string::npos);
  EXPECT_EQ(after.find(Utf16("LegalTrademarks")), std::string::npos) << "an absent key was added";
  EXPECT_NE(after.find(Utf16("1.0.0.0")), std::string::npos) << "ProductVersion untouched";
  const std::string list = Resources(exe);
  // The rewritten block ends up under language 0, and no 1033 copy remains.
  EXPECT_NE(list.find("--type=16 --name=1 --language=0 "), std::string::npos) << list;
  EXPECT_EQ(list.find("--type=16 --name=1 --language=1033"), std::string::npos) << list;
  ExpectValidImage(exe);
  // The icon is still there after the version edit, and the other way round.
  ChangeExeIcon(exe, Ico(test::IcoOfColours({{24, 0x00FFFF}})));
  // The later icon change must leave the version block byte-identical.
  EXPECT_TRUE(Extract(exe, "-R --type=16") == after) << "the version block changed";
}

TEST_F(ExeResources, VersionUpdateAnswersFalseAndChangesNothing) {
  const fs::path noVersion = Sample("sample_noversion.exe");
  const fs::path text = FDir / "text.exe";
  test::WriteAll(text, "plain text");
  for (const fs::path& exe : {noVersion, text}) {
    const std::string before = test::ReadAll(exe);
    // Both a sample without a version block and a plain text file answer false.
    EXPECT_FALSE(UpdateExeInfo(exe, {{"CompanyName", "Acme"}})) << exe;
    EXPECT_TRUE(test::ReadAll(exe) == before) << "the executable changed";
  }
  EXPECT_FALSE(UpdateExeInfo(FDir / "missing.exe", {{"CompanyName", "Acme"}}));
  // A missing executable is not created.
  EXPECT_FALSE(fs::exists(FDir / "missing.exe"));
}

// The edited program still starts; only where Wine is installed.
TEST_F(ExeResources, EditedExecutableRunsUnderWine) {
  if (Shell("command -v wine").ExitCode != 0) GTEST_SKIP() << "wine is not installed";
  const fs::path exe = Sample("sample.exe");
  ChangeExeIcon(exe, Ico(test::IcoOfColours({{16, 0xFF0000}, {256, 0x3366CC}})));
  ASSERT_TRUE(UpdateExeInfo(exe, {{"ProductName", "Wine test"}}));
  // A private prefix inside the temporary folder, with Wine's own diagnostics silenced so Output
  // holds the program's text.
  const auto r = Shell("WINEDEBUG=-all WINEPREFIX=" + Quote((FDir / "wine").string()) + " wine " +
                       Quote(exe.string()));
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  // The sample prints "sample runs", proving the edited image loaded and ran.
  EXPECT_NE(r.Output.find("sample runs"), std::string::npos) << r.Output;
}

}  // namespace
}  // namespace kru
