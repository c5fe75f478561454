// `kestrune pack --icon --version`: on a Windows runtime built with mingw-w64 the package's
// own resources change (read back with wrestool); on our ELF runtime the icon goes into the
// archive. Bad options stop the packer before any output appears.

#include <gtest/gtest.h>

#include "exe_resources/ico_builder.h"
#include "shared/exe_resources/app_icon.h"
#include "support/files.h"
#include "support/process.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using test::Quote;
using test::Shell;

// Folder of prebuilt Windows samples; the cases below use sample.exe, which has both an icon and a
// version block, and sample_noicon.exe and sample_noversion.exe, which each lack one.
const fs::path kSamples = KRU_PE_SAMPLES_DIR;

// Widens ASCII to UTF-16LE by following each byte with a zero byte, so "Ab" becomes 'A',0,'b',0.
// This is only correct for ASCII input, and it is used to search the raw version resource.
std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

class PackOptions : public ::testing::Test {
 protected:
  // Leaves exactly five entries in FDir (project, loader.so, new.ico, icon.png, text.ico). The
  // bad-option test counts on that number. new.ico holds two images, 16 and 32 pixels.
  void SetUp() override {
    test::WriteAll(FDir / "project" / "kru.ini",
                   "[App]\r\nID=com.kestrune.packicon\r\nName=Pack Icon\r\nDirName=site\r\n");
    test::WriteAll(FDir / "project" / "site" / "index.html", "<title>x</title>");
    test::WriteAll(FDir / "loader.so", "not a real loader");
    test::WriteAll(FDir / "new.ico", test::IcoOfColours({{16, 0xFF0000}, {32, 0x0000FF}}));
    test::WriteAll(FDir / "icon.png", test::PngBytes(24, 24, 0x3366CC));
    test::WriteAll(FDir / "text.ico", "plain text, no icon");
  }
  // Every run writes to the same out.exe. Options are appended verbatim, so callers must quote
  // their own paths (see Ico).
  test::TRunResult Pack(const fs::path& runtime, const std::string& options) {
    return Shell(Quote(KRU_KESTRUNE_PATH) + " pack " + Quote((FDir / "project").string()) + " -o " +
                 Quote(Output().string()) + " --runtime " + Quote(runtime.string()) + " --loader " +
                 Quote((FDir / "loader.so").string()) + " " + options);
  }
  fs::path Output() const { return FDir / "out.exe"; }
  std::string Ico(const std::string& name) const { return Quote((FDir / name).string()); }

  test::TTempDir FDir{"kru-packicon"};
};

TEST_F(PackOptions, WindowsRuntimeTakesIconAndVersionTextsBeforeTheArchive) {
  // The key is given in lower case, and the value holds printf-style percent signs, which must
  // come through literally.
  const auto r = Pack(kSamples / "sample.exe", "--icon " + Ico("new.ico") +
                                                   " --version companyname=Acme"
                                                   " --version \"Comments=50% off %s\"");
  // This is an ASSERT because every later check reads the packed output.
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::string list = Shell("wrestool -l " + Quote(Output().string())).Output;
  // Type 3 entries are individual icon images. The two names, 100 and 101, match the two sizes in
  // new.ico.
  EXPECT_NE(list.find("--type=3 --name=100 --language=1033"), std::string::npos) << list;
  EXPECT_NE(list.find("--type=3 --name=101 --language=1033"), std::string::npos) << list;
  const std::string icon =
      Shell("wrestool -x --type=14 --name=MAINICON " + Quote(Output().string())).Output;
  // wrestool rebuilds an .ico from the MAINICON group (type 14). Its leading bytes, as many as
  // new.ico has, must equal that file.
  EXPECT_TRUE(icon.substr(0, fs::file_size(FDir / "new.ico")) == test::ReadAll(FDir / "new.ico"));
  const std::string version = Shell("wrestool -x -R --type=16 " + Quote(Output().string())).Output;
  // The two trailing zero bytes are the UTF-16 terminator, so "Acme" must be the whole value and
  // not just a prefix of a longer one.
  EXPECT_NE(version.find(Utf16("Acme") + std::string(2, '\0')), std::string::npos);
  EXPECT_NE(version.find(Utf16("50% off %s") + std::string(2, '\0')), std::string::npos);
  const auto listed = Shell(Quote(KRU_KESTRUNE_PATH) + " list " + Quote(Output().string()));
  EXPECT_EQ(listed.ExitCode, 0) << listed.Output;
  EXPECT_NE(listed.Output.find("site/index.html"), std::string::npos) << listed.Output;
  // With a Windows runtime the icon lives in the resources, so the archive must not also carry an
  // icon entry.
  EXPECT_EQ(listed.Output.find(std::string(kAppIconEntryName)), std::string::npos);
}

TEST_F(PackOptions, ElfRuntimeCarriesTheIconInItsArchive) {
  for (const char* icon : {"new.ico", "icon.png"}) {
    const auto r = Pack(KRU_RUNTIME_PATH, std::string("--icon ") + Ico(icon));
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    const auto listed = Shell(Quote(KRU_KESTRUNE_PATH) + " list " + Quote(Output().string()));
    // The list line must read "<size>\t<entry name>", with size equal to the source file's byte
    // count. For both ICO and PNG, this shows the file is stored at its own size.
    EXPECT_NE(listed.Output.find(std::to_string(fs::file_size(FDir / icon)) + "\t" +
                                 std::string(kAppIconEntryName)),
              std::string::npos)
        << listed.Output;
  }
}

TEST_F(PackOptions, BadIconOrVersionStopsThePackerWithoutOutput) {
  // Each row gives the expected exit code (2 for the malformed --version forms, 1 for the rest)
  // and text that must appear in the packer's output.
  const struct {
    fs::path Runtime;
    std::string Options;
    int ExitCode;
    const char* Says;
  } cases[] = {
      {kSamples / "sample.exe", "--version Colour=red", 2, "ProductVersion"},
      {kSamples / "sample.exe", "--version CompanyName", 2, "KEY=VALUE"},
      {kSamples / "sample.exe", "--icon " + Ico("text.ico"), 1, "Icon file is invalid"},
      {kSamples / "sample.exe", "--icon " + Ico("missing.ico"), 1, "missing.ico"},
      {kSamples / "sample_noicon.exe", "--icon " + Ico("new.ico"), 1, "FindResource failed (1)"},
      {kSamples / "sample_noversion.exe", "--version ProductName=X", 1, "no version"},
      {KRU_RUNTIME_PATH, "--version ProductName=X", 1, "--version"},
      {KRU_RUNTIME_PATH, "--icon " + Ico("text.ico"), 1, "neither an ICO nor a PNG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Runtime.filename().string() + " " + c.Options);
    const auto r = Pack(c.Runtime, c.Options);
    EXPECT_EQ(r.ExitCode, c.ExitCode) << r.Output;
    EXPECT_NE(r.Output.find(c.Says), std::string::npos) << r.Output;
    EXPECT_FALSE(fs::exists(Output()));
    // Five is the count SetUp creates, so any sixth entry is something the failed pack left
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(FDir.Path()), fs::directory_iterator()), 5)
        << "a temporary file was left behind";
  }
}

}  // namespace
}  // namespace kru
