// What `kestrune pack` refuses and warns about, and the settings document beside it.

#include <gtest/gtest.h>

#include <string>

#include "shared/settings/mem_ini_file.h"
#include "support/files.h"
#include "support/process.h"
#include "tools/package_checks.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using test::Quote;

// Every case's kru.ini starts with these lines, and DirName=web is why each case's files are
// written under "web" in the project.
constexpr const char* kIdentity = "[App]\nID=com.example.checks\nName=Checks\nDirName=web\n";

// Each case runs the real packer, then checks its exit code, whether the output file exists, and
// which texts its messages contain or must not contain.
TEST(PackChecks, RefusesAMissingStartPageAndWarnsAboutSettingsTheRuntimeReadsOtherwise) {
  struct TCase {
    const char* what;
    std::string settings;            // lines after the identity
    std::vector<const char*> files;  // files of the application folder "web"
    int exitCode;
    std::vector<const char*> said;     // each must be on standard error
    std::vector<const char*> notSaid;  // none of these may be
  };
  // An exit code of 1 marks a refusal. The case with query, fragment, escapes and other case
  // passes with no warning even though its only file is "sub/my page.html", so the packer matches
  // the start page after resolving the address. The unknown-keys case forbids the FavouriteColour
  // message followed by "Did", so a suggestion appears only for a key close to a real one.
  const TCase cases[] = {
      {"default start page missing", "", {"main.html"}, 1, {"\"index.html\"", "is not in"}, {}},
      {"named start page missing",
       "IndexHtml=start.html\n",
       {"index.html"},
       1,
       {"\"start.html\"", "empty window"},
       {}},
      {"empty IndexHtml", "IndexHtml=\n", {"index.html"}, 1, {"names no file"}, {}},
      {"start page with query, fragment, escapes and other case",
       "IndexHtml=./Sub/My%20Page.HTML?x=1#top\n",
       {"sub/my page.html"},
       0,
       {},
       {"warning"}},
      {"clean settings",
       "AllowZoom=1\nWidth=0x400\nEdgeInstaller=0\nTheme=Dark\n",
       {"index.html"},
       0,
       {},
       {"warning"}},
      {"yes written as a word",
       "AllowContextMenu=true\nallowzoom=Yes\nAllowDebug=on\n",
       {"index.html"},
       0,
       {"AllowContextMenu=true reads as no", "allowzoom=Yes reads as no",
        "AllowDebug=on reads as no", "Write AllowContextMenu=1"},
       {}},
      {"no written as a word where the default is yes",
       "EdgeInstaller=false\n",
       {"index.html"},
       0,
       {"EdgeInstaller=false reads as yes"},
       {}},
      {"numbers that are none",
       "Width=800px\nDynamicAppTitle=maybe\n",
       {"index.html"},
       0,
       {"Width=800px is not a number, so it reads as the default 800",
        "DynamicAppTitle=maybe is not a number, so it reads as no"},
       {}},
      {"unknown keys",
       "Widht=900\nFavouriteColour=blue\n",
       {"index.html"},
       0,
       {"Widht is not a setting", "Did you mean Width?", "FavouriteColour is not a setting"},
       {"FavouriteColour is not a setting Kestrune reads; it has no effect. Did"}},
      {"key set twice",
       "Width=900\nwidth=901\n",
       {"index.html"},
       0,
       {"width is set more than once"},
       {}},
  };
  // Each case gets its own temporary folder, so no output or project from one case is seen by the
  // next.
  for (const TCase& c : cases) {
    test::TTempDir dir;
    const fs::path project = dir / "project";
    test::WriteAll(project / "kru.ini", kIdentity + c.settings);
    for (const char* file : c.files) test::WriteAll(project / "web" / file, "<p>page</p>");
    // A copy of /bin/true stands in for the runtime and a text file for the loader. Both are
    // passed with --runtime and --loader, so the packer needs no installed files.
    fs::copy_file("/bin/true", dir / "runtime");
    test::WriteAll(dir / "loader.so", "loader");
    const fs::path output = dir / "out";
    const auto result =
        test::Shell(Quote(KRU_KESTRUNE_PATH) + " pack " + Quote(project.string()) + " -o " +
                    Quote(output.string()) + " --runtime " + Quote((dir / "runtime").string()) +
                    " --loader " + Quote((dir / "loader.so").string()));
    // The case name and the packer's full output are streamed so a failing case shows what was
    // said.
    EXPECT_EQ(result.ExitCode, c.exitCode) << c.what << "\n" << result.Output;
    // The output must exist exactly when packing succeeds: a refusal leaves no file behind.
    EXPECT_EQ(fs::exists(output), c.exitCode == 0) << c.what;
    for (const char* text : c.said)
      EXPECT_NE(result.Output.find(text), std::string::npos) << c.what << ": " << text << "\n"
                                                             << result.Output;
    for (const char* text : c.notSaid)
      EXPECT_EQ(result.Output.find(text), std::string::npos) << c.what << ": " << text << "\n"
                                                             << result.Output;
  }
}

// Shows how StartPageEntry turns IndexHtml into an archive entry. Query and fragment are dropped,
// backslashes become slashes, "." and ".." are resolved without climbing above the folder, and
// percent escapes are decoded to their bytes. An address with no file name yields an empty entry.
TEST(PackChecks, StartPageEntryFollowsTheEnginesReadingOfTheAddress) {
  const std::pair<const char*, const char*> rows[] = {
      {"index.html", "web/index.html"},
      {"a/b.html?q=1#f", "web/a/b.html"},
      {"a\\b.html", "web/a/b.html"},
      {"x/../y/./z.html", "web/y/z.html"},
      {"../../index.html", "web/index.html"},
      {"%C3%A9t%C3%A9.html", "web/\xC3\xA9t\xC3\xA9.html"},
      {"", ""},
      {"sub/", ""},
      {"?only=query", ""},
  };
  // The IndexHtml value is streamed on failure to name the failing row.
  for (const auto& [indexHtml, entry] : rows)
    EXPECT_EQ(StartPageEntry("web", indexHtml), entry) << indexHtml;
}

// Every key the runtime reads has its row, with its default, in docs/settings.md.
TEST(SettingsDocument, ListsEveryKeyWithItsDefault) {
  // The table is read from the source tree, so this test fails when docs/settings.md falls out of
  // step with KnownAppSettings().
  const std::string doc = test::ReadAll(fs::path(KRU_SOURCE_DIR) / "docs" / "settings.md");
  for (const TAppSetting& s : KnownAppSettings()) {
    // A setting's row is found by its opening cell, the name in backticks between table bars.
    const std::string row = std::string("| `") + s.Name + "` |";
    const auto at = doc.find(row);
    ASSERT_NE(at, std::string::npos) << s.Name;
    // The line runs from the row's start to the next newline. If none follows, npos minus the
    // start takes the rest of the document.
    const std::string line = doc.substr(at, doc.find('\n', at) - at);
    // An empty default is written "(empty)" in the table; any other default must appear as its own
    // backticked cell on the same line.
    const std::string shownDefault =
        std::string(s.Text).empty() ? "| (empty) |" : std::string("| `") + s.Text + "` |";
    EXPECT_NE(line.find(shownDefault), std::string::npos) << line;
  }
}

// The default as the document shows it is the number the runtime falls back to.
TEST(SettingsDocument, ShownDefaultsReadAsTheRuntimesDefaults) {
  // Only number settings are checked, since a String default has no number to compare.
  for (const TAppSetting& s : KnownAppSettings()) {
    if (s.Type == TSettingType::String) continue;
    std::int32_t fromText = 0;
    std::string text = s.Text;
    // A default written with a "0x" prefix is rewritten to the "$" form before it is parsed, so
    // "0x400" is parsed as "$400".
    if (text.rfind("0x", 0) == 0) text.replace(0, 2, "$");
    // The shown default must parse at all and then equal the runtime's default, so a typo in Text
    // fails here rather than giving a silent fallback.
    ASSERT_TRUE(TryParseIniInteger(text, fromText)) << s.Name;
    EXPECT_EQ(fromText, s.Default) << s.Name;
  }
}

}  // namespace
}  // namespace kru
