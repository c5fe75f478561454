// `kestrune install` and `kestrune uninstall` with the user's XDG folders of the test.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "stub_app.h"
#include "support/files.h"
#include "support/png.h"
#include "support/process.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using test::Quote;

class DesktopInstall : public ::testing::Test {
 protected:
  fs::path Package(const std::string& file, const std::string& ini,
                   const std::map<std::string, std::string>& extra = {}) {
    return test::StubApp(Dir.Path(), file, ini, extra);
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
    // Files opened with it are its arguments; without settings it is a utility of no file type.
    EXPECT_NE(entry.find(" %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Categories=Utility;\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("MimeType="), std::string::npos) << entry;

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

// App/Categories and App/MimeTypes reach the entry, so that the file manager offers the
// application in "Open with" for those types; names no entry can hold are left out, with a word.
TEST_F(DesktopInstall, TheEntryOffersTheApplicationForItsFileTypes) {
  const fs::path exe = Package("mdnotes",
                               "[App]\nID=com.example.MdNotes\nName=Notes\nDirName=web\n"
                               "Categories=Office; X-Notes,Bad!\n"
                               "MimeTypes=text/markdown, text/plain;nonsense\n");
  const auto installed = Kestrune("install " + Quote(exe.string()));
  ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
  EXPECT_NE(installed.Output.find("App/Categories: \"Bad!\""), std::string::npos)
      << installed.Output;
  const fs::path desktop = Data / "applications/com.example.MdNotes.desktop";
  const std::string entry = test::ReadAll(desktop);
  EXPECT_NE(entry.find("\nCategories=Office;X-Notes;\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=text/markdown;text/plain;\n"), std::string::npos) << entry;
  EXPECT_NE(installed.Output.find("App/MimeTypes: \"nonsense\""), std::string::npos)
      << installed.Output;
  const auto valid = test::Shell("desktop-file-validate " + Quote(desktop.string()) + " 2>&1");
  EXPECT_EQ(valid.ExitCode, 0) << valid.Output;
  EXPECT_EQ(valid.Output, "") << entry;
  // GIO, which file managers ask, lists the application for the type.
  const auto handlers = test::Shell("XDG_DATA_HOME=" + Quote(Data.string()) +
                                    " XDG_DATA_DIRS=" + Quote((Dir / "none").string()) +
                                    " gio mime text/markdown 2>&1");
  EXPECT_NE(handlers.Output.find("com.example.MdNotes.desktop"), std::string::npos)
      << handlers.Output;
  // Taken out, it is offered no more.
  ASSERT_EQ(Kestrune("uninstall com.example.MdNotes").ExitCode, 0);
  const auto after = test::Shell("XDG_DATA_HOME=" + Quote(Data.string()) + " XDG_DATA_DIRS=" +
                                 Quote((Dir / "none").string()) + " gio mime text/markdown 2>&1");
  EXPECT_EQ(after.Output.find("com.example.MdNotes.desktop"), std::string::npos) << after.Output;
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
