// `kestrune install` and `kestrune uninstall` with the user's XDG folders of the test.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shared/archive/calculations.h"
#include "shared/archive/exe_utils.h"
#include "shared/archive/zip_writer.h"
#include "support/files.h"
#include "support/png.h"
#include "support/process.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using test::Quote;

class DesktopInstall : public ::testing::Test {
 protected:
  // A packed application: a copy of /bin/true with an archive of kru.ini and `extra` entries.
  fs::path Package(const std::string& file, const std::string& ini,
                   const std::map<std::string, std::string>& extra = {}) {
    const fs::path exe = Dir / file;
    fs::copy_file("/bin/true", exe);
    const fs::path zip = Dir / (file + ".zip");
    {
      TZipWriter writer(zip, ArchivePassword());
      writer.AddBytes("kru.ini", ini);
      writer.AddBytes("web/index.html", std::string_view("<p>hi</p>"));
      for (const auto& [entry, bytes] : extra) writer.AddBytes(entry, bytes);
      writer.Finish();
    }
    TExeUtils().AppendZipToExe(zip, exe);
    return exe;
  }
  test::TRunResult Kestrune(const std::string& args) {
    return test::Shell("HOME=" + Quote((Dir / "home").string()) + " XDG_DATA_HOME=" +
                       Quote(Data.string()) + " " + Quote(KRU_KESTRUNE_PATH) + " " + args);
  }

  test::TTempDir Dir;
  fs::path Data = Dir / "home" / "data";
};

TEST_F(DesktopInstall, PutsTheApplicationIntoTheMenuAndTakesItOutAgain) {
  const std::string png = test::PngBytes(48, 48, 0xff0000);
  const struct {
    const char* what;
    std::map<std::string, std::string> extra;
    const char* icon;  // where it lands under icons/hicolor
  } rows[] = {
      {"default icon", {}, "scalable/apps/com.example.Notes-1.svg"},
      {"icon from the archive", {{"kru-app-icon", png}}, "48x48/apps/com.example.Notes-1.png"},
  };
  for (const auto& row : rows) {
    // A name and a file name that need escaping in the desktop entry.
    const fs::path exe =
        Package("My \"Notes\" $HOME 100%",
                "[App]\nID=com.example.Notes-1\nName=Notes \\ Plus\nDirName=web\n", row.extra);
    const auto installed = Kestrune("install " + Quote(exe.string()));
    ASSERT_EQ(installed.ExitCode, 0) << row.what << installed.Output;

    // A "%" in the program's path would keep desktops from finding it.
    const fs::path copy = Data / "kestrune/apps/com.example.Notes-1" / "My \"Notes\" $HOME 100_";
    const fs::path desktop = Data / "applications/com.example.Notes-1.desktop";
    const fs::path icon = Data / "icons/hicolor" / row.icon;
    EXPECT_EQ(test::ReadAll(copy), test::ReadAll(exe)) << row.what;
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    ASSERT_TRUE(fs::is_regular_file(icon)) << row.what;
    if (!row.extra.empty()) {
      EXPECT_EQ(test::ReadAll(icon), png);
    }

    const auto valid = test::Shell("desktop-file-validate " + Quote(desktop.string()));
    EXPECT_EQ(valid.ExitCode, 0) << valid.Output;
    EXPECT_EQ(valid.Output, "") << row.what;
    const std::string entry = test::ReadAll(desktop);
    EXPECT_NE(entry.find("Name=Notes \\\\ Plus\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Icon=com.example.Notes-1\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("StartupWMClass=com.example.Notes-1\n"), std::string::npos) << entry;

    // The Exec line, read back the way a desktop reads it, starts the installed copy.
    test::WriteAll(Dir / "exec.py", R"(import subprocess, sys
value = next(l for l in open(sys.argv[1], encoding="utf-8") if l.startswith("Exec="))[5:-1]
# String escapes first, then the shell-like quoting of the Exec key, then the field codes.
value = value.replace("\\\\", "\x00").replace("\\s", " ").replace("\x00", "\\")
first = subprocess.run(["sh", "-c", 'eval "set -- $1"; printf %s "$1"', "sh", value],
                       capture_output=True, text=True).stdout
print(first.replace("%%", "%"), end="")
)");
    const auto exec =
        test::Shell("python3 " + Quote((Dir / "exec.py").string()) + " " + Quote(desktop.string()));
    EXPECT_EQ(exec.Output, copy.string()) << entry;
    // GIO, which most desktops start programs with, takes the entry and starts the copy.
    const auto launched = test::Shell("XDG_DATA_HOME=" + Quote(Data.string()) + " gio launch " +
                                      Quote(desktop.string()) + " 2>&1");
    EXPECT_EQ(launched.ExitCode, 0) << launched.Output << entry;

    // Files the application wrote beside itself stay when it is taken out.
    test::WriteAll(copy.parent_path() / "notes.txt", "mine");
    const auto removed = Kestrune("uninstall com.example.Notes-1");
    EXPECT_EQ(removed.ExitCode, 0) << removed.Output;
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(desktop));
    EXPECT_FALSE(fs::exists(icon));
    EXPECT_EQ(test::ReadAll(copy.parent_path() / "notes.txt"), "mine");
    fs::remove_all(copy.parent_path());
    fs::remove(exe);
    fs::remove(Dir / (exe.filename().string() + ".zip"));
  }
}

TEST_F(DesktopInstall, RefusesWhatItCannotInstallOrRemove) {
  test::WriteAll(Dir / "plain", "no executable");
  const fs::path badId = Package("bad", "[App]\nID=../evil id\nName=Bad\nDirName=web\n");
  const struct {
    std::string args;
    int exitCode;
    const char* said;
  } rows[] = {
      {"install " + Quote((Dir / "missing").string()), 1, "No such file"},
      {"install " + Quote("/bin/true"), 1, "carries no application archive"},
      {"install " + Quote(badId.string()), 1, "cannot name installed files"},
      {"uninstall ../x", 1, "cannot name installed files"},
      {"uninstall com.example.never", 1, "Nothing is installed"},
      {"install", 2, "takes exactly one argument"},
  };
  for (const auto& row : rows) {
    const auto result = Kestrune(row.args);
    EXPECT_EQ(result.ExitCode, row.exitCode) << row.args << "\n" << result.Output;
    EXPECT_NE(result.Output.find(row.said), std::string::npos) << row.args << "\n" << result.Output;
  }
  EXPECT_FALSE(fs::exists(Data / "applications"));
}

}  // namespace
}  // namespace kru
