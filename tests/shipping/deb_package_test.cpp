// `kestrune package`: a Debian package of one packed application, read back with dpkg-deb and
// installed into and removed from a private root with dpkg.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "stub_app.h"
#include "support/files.h"
#include "support/png.h"
#include "support/process.h"
#include "support/text.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using test::Has;
using test::Quote;
using test::Trimmed;

// Collects bare package names from a Debian relationship field. It is used on the built package's
// Depends and on dpkg-query output.
std::set<std::string> Names(const std::string& list) {
  // "a (>= 1), b | c" gives a, b and c.
  std::set<std::string> names;
  std::string name;
  bool inVersion = false;
  // The extra ',' flushes the last name, which has no separator after it.
  for (char c : list + ",") {
    if (c == '(') inVersion = true;
    if (c == ')') inVersion = false;
    // Everything from '(' through ')' is skipped, so version constraints such as ">= 1" never
    // become names.
    if (inVersion || c == ')') continue;
    if (c == ',' || c == '|' || c == ' ' || c == '\n') {
      // Only the part before ':' is kept, which drops an architecture qualifier such as ":any".
      if (!name.empty()) names.insert(name.substr(0, name.find(':')));
      name.clear();
    } else {
      name += c;
    }
  }
  return names;
}

class DebPackage : public ::testing::Test {
 protected:
  // Standard error is merged into the output, so message checks see both streams.
  test::TRunResult Kestrune(const std::string& args) {
    return test::Shell(Quote(KRU_KESTRUNE_PATH) + " " + args + " 2>&1");
  }
  std::string Field(const fs::path& deb, const std::string& name) {
    // Trimmed removes the line break dpkg-deb prints after the field's value.
    return Trimmed(test::Shell("dpkg-deb -f " + Quote(deb.string()) + " " + name).Output);
  }

  test::TTempDir Dir;
};

TEST_F(DebPackage, HoldsTheApplicationItsMenuEntryAndIconAndInstallsCleanly) {
  const std::string png = test::PngBytes(48, 48, 0x00ff00);
  const fs::path exe =
      test::StubApp(Dir.Path(), "mdnotes",
                    "[App]\nID=com.example.MdNotes\nName=Markdown Notes\nDirName=web\n"
                    "Categories=Office\nMimeTypes=text/markdown\n",
                    {{"kru-app-icon", png}});
  const fs::path out = Dir / "out";
  const auto made = Kestrune("package " + Quote(exe.string()) + " -o " + Quote(out.string()) +
                             " --version 2.1.0 --maintainer 'Ann <ann@example.com>'");
  ASSERT_EQ(made.ExitCode, 0) << made.Output;
  const std::string arch = Trimmed(test::Shell("dpkg --print-architecture").Output);
  // The file name is package_version_architecture. The package name is App/ID in lower case
  // ("com.example.MdNotes" becomes "com.example.mdnotes"), while the desktop entry and icon below
  // keep the ID's case.
  const fs::path deb = out / ("com.example.mdnotes_2.1.0_" + arch + ".deb");
  ASSERT_TRUE(fs::is_regular_file(deb)) << made.Output;
  EXPECT_TRUE(Has(made.Output, deb.string())) << made.Output;
  // Nothing of the work folder stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);

  EXPECT_EQ(Field(deb, "Package"), "com.example.mdnotes");
  EXPECT_EQ(Field(deb, "Version"), "2.1.0");
  EXPECT_EQ(Field(deb, "Architecture"), arch);
  EXPECT_EQ(Field(deb, "Maintainer"), "Ann <ann@example.com>");
  EXPECT_TRUE(Has(Field(deb, "Description"), "Markdown Notes"));
  const std::set<std::string> depends = Names(Field(deb, "Depends"));
  EXPECT_TRUE(depends.count("libwebkit2gtk-4.1-0")) << Field(deb, "Depends");
  EXPECT_TRUE(depends.count("libgtk-3-0")) << Field(deb, "Depends");

  const std::string contents = test::Shell("dpkg-deb -c " + Quote(deb.string())).Output;
  // The trailing "\n" on the program path keeps it from matching a longer path that starts the
  // same way.
  for (const char* line : {"-rwxr-xr-x root/root", "./usr/lib/com.example.mdnotes/mdnotes\n",
                           "./usr/bin/mdnotes -> ../lib/com.example.mdnotes/mdnotes",
                           "./usr/share/applications/com.example.MdNotes.desktop",
                           "./usr/share/icons/hicolor/48x48/apps/com.example.MdNotes.png"}) {
    EXPECT_TRUE(Has(contents, line)) << line << " in\n" << contents;
  }
  const fs::path unpacked = Dir / "unpacked";
  ASSERT_EQ(
      test::Shell("dpkg-deb -x " + Quote(deb.string()) + " " + Quote(unpacked.string())).ExitCode,
      0);
  EXPECT_EQ(test::ReadAll(unpacked / "usr/lib/com.example.mdnotes/mdnotes"), test::ReadAll(exe));
  EXPECT_EQ(test::ReadAll(unpacked / "usr/share/icons/hicolor/48x48/apps/com.example.MdNotes.png"),
            png);
  const fs::path desktop = unpacked / "usr/share/applications/com.example.MdNotes.desktop";
  const std::string entry = test::ReadAll(desktop);
  // The program path is quoted, and files opened with the application are passed as %F.
  EXPECT_TRUE(Has(entry, "\nExec=\"/usr/lib/com.example.mdnotes/mdnotes\" %F\n")) << entry;
  EXPECT_TRUE(Has(entry, "\nMimeType=text/markdown;\n")) << entry;
  EXPECT_TRUE(Has(entry, "\nCategories=Office;\n")) << entry;
  const auto valid = test::Shell("desktop-file-validate " + Quote(desktop.string()) + " 2>&1");
  EXPECT_EQ(valid.ExitCode, 0) << valid.Output;
  EXPECT_EQ(valid.Output, "");

  // Installed into a root of its own and removed again, by dpkg itself.
  const bool root = Trimmed(test::Shell("id -u").Output) == "0";
  const bool fakeroot = test::Shell("command -v fakeroot").ExitCode == 0;
  // Installing needs root or fakeroot. Without either, the test is skipped here, but the checks
  // above have already counted.
  if (!root && !fakeroot) GTEST_SKIP() << "neither root nor fakeroot: dpkg -i is not tried";
  const fs::path system = Dir / "system";
  // Creating these folders and an empty status file gives dpkg a minimal database of its own in
  // the private root.
  for (const char* folder : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/log", "usr"}) {
    fs::create_directories(system / folder);
  }
  test::WriteAll(system / "var/lib/dpkg/status", "");
  // --force-depends is needed because the empty root holds none of the Depends. --force-not-root
  // lets dpkg run under fakeroot.
  const std::string dpkg = std::string(root ? "" : "fakeroot ") +
                           "dpkg --root=" + Quote(system.string()) +
                           " --force-depends --force-not-root ";
  const auto installed = test::Shell(dpkg + "-i " + Quote(deb.string()) + " 2>&1");
  ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
  EXPECT_EQ(test::ReadAll(system / "usr/lib/com.example.mdnotes/mdnotes"), test::ReadAll(exe));
  EXPECT_TRUE(fs::is_regular_file(system / "usr/share/applications/com.example.MdNotes.desktop"));
  EXPECT_EQ(fs::read_symlink(system / "usr/bin/mdnotes"),
            fs::path("../lib/com.example.mdnotes/mdnotes"));
  const auto status = test::Shell(dpkg + "-s com.example.mdnotes 2>&1");
  EXPECT_TRUE(Has(status.Output, "Status: install ok installed")) << status.Output;

  const auto removed = test::Shell(dpkg + "-r com.example.mdnotes 2>&1");
  ASSERT_EQ(removed.ExitCode, 0) << removed.Output;
  std::string left;
  // The error_code overload keeps a missing usr folder from throwing; the loop then simply sees
  // nothing.
  std::error_code noUsr;  // dpkg takes out the folders it emptied, /usr among them
  for (const auto& item : fs::recursive_directory_iterator(system / "usr", noUsr)) {
    if (!item.is_directory()) left += item.path().string() + "\n";
  }
  EXPECT_EQ(left, "") << "left behind after dpkg -r";
  EXPECT_FALSE(fs::exists(system / "usr/lib/com.example.mdnotes"));
}

// Every library the runtime and the engine loader link comes with a package the .deb names,
// or with one that a named package depends on itself: a fresh system gets all of them.
TEST_F(DebPackage, DependsOnEverySystemLibraryTheRuntimeLinks) {
  // Both tools are needed to map linked libraries to packages, so the test is skipped without
  // them.
  if (test::Shell("command -v dpkg-query && command -v readelf").ExitCode != 0)
    GTEST_SKIP() << "no dpkg-query or readelf";
  const fs::path exe =
      test::StubApp(Dir.Path(), "app", "[App]\nID=com.example.deps\nName=Deps\nDirName=web\n");
  ASSERT_EQ(
      Kestrune("package " + Quote(exe.string()) + " -o " + Quote(Dir.Path().string())).ExitCode, 0);
  const std::string arch = Trimmed(test::Shell("dpkg --print-architecture").Output);
  const std::set<std::string> named =
      Names(Field(Dir / ("com.example.deps_1.0_" + arch + ".deb"), "Depends"));
  // Covered means the named packages plus each one's direct dependencies, one level deep only.
  std::set<std::string> covered = named;
  for (const std::string& package : named) {
    for (const std::string& further :
         Names(test::Shell("dpkg-query -W -f='${Depends}' " + package).Output)) {
      covered.insert(further);
    }
  }
  // The compiler's and C library's own packages are on every system.
  for (const char* base : {"libc6", "libstdc++6", "libgcc-s1"}) covered.insert(base);
  // readelf lists the NEEDED entries of the runtime and the loader; sort -u merges the libraries
  // both link.
  const std::string needed =
      test::Shell("(readelf -d " + Quote(KRU_RUNTIME_PATH) + " " + Quote(KRU_LOADER_PATH) +
                  " | sed -n 's/.*Shared library: \\[\\(.*\\)\\]/\\1/p' | sort -u)")
          .Output;
  // Where the loader finds each library, as ldd reports it, and the package of that file.
  const std::string resolved =
      test::Shell("ldd " + Quote(KRU_RUNTIME_PATH) + " " + Quote(KRU_LOADER_PATH)).Output;
  std::istringstream libraries(needed);
  std::string library;
  int found = 0;
  while (std::getline(libraries, library)) {
    const auto at = resolved.find("\t" + library + " => ");
    // A library that has no "name => path" line in the ldd output is skipped.
    if (at == std::string::npos) continue;
    // The path starts after the tab, the name and " => ". For "\tlibz.so.1 => /lib/libz.so.1
    // (0x..)", that is 9 + 5 characters past the tab, and the path ends at the next space.
    const auto start = at + library.size() + 5;
    const std::string path = resolved.substr(start, resolved.find(' ', start) - start);
    // readlink -f resolves symlinks so that dpkg -S looks up the real file. The package is the
    // text before the first ':' of its answer.
    const std::string owner =
        test::Shell("(dpkg -S \"$(readlink -f " + Quote(path) + ")\" 2>/dev/null)").Output;
    const std::string package = owner.substr(0, owner.find(':'));
    if (package.empty()) continue;  // not from a package here
    // The sanitizers' runtimes come with the sanitizer build alone; no shipped build has them.
    if (KRU_SANITIZED_BUILD &&
        (library.rfind("libasan.", 0) == 0 || library.rfind("libubsan.", 0) == 0 ||
         library.rfind("libclang_rt.", 0) == 0))
      continue;
    ++found;
    EXPECT_TRUE(covered.count(package))
        << library << " comes with " << package << ", which the package does not bring";
  }
  // If no library could be traced to a package, the test is skipped rather than passing with
  // nothing checked.
  if (found == 0) GTEST_SKIP() << "the libraries' packages are not known here";
}

// Refused input gives exit code 1; wrong usage, such as a missing -o, gives 2.
TEST_F(DebPackage, RefusesWhatItCannotPackage) {
  const fs::path exe =
      test::StubApp(Dir.Path(), "good", "[App]\nID=com.example.good\nName=Good\nDirName=web\n");
  const fs::path badId =
      test::StubApp(Dir.Path(), "bad", "[App]\nID=_under\nName=Bad\nDirName=web\n");
  const std::string out = " -o " + Quote((Dir / "out").string());
  const struct {
    std::string args;
    int exitCode;
    const char* said;
  } rows[] = {
      {"package " + Quote("/bin/true") + out, 1, "carries no application archive"},
      {"package " + Quote(badId.string()) + out, 1, "cannot name a Debian package"},
      {"package " + Quote(exe.string()) + out + " --version v1", 1, "is no Debian version"},
      {"package " + Quote(exe.string()), 2, "needs an executable and -o DIR"},
  };
  for (const auto& row : rows) {
    const auto result = Kestrune(row.args);
    EXPECT_EQ(result.ExitCode, row.exitCode) << row.args << "\n" << result.Output;
    EXPECT_TRUE(Has(result.Output, row.said)) << row.args << "\n" << result.Output;
  }
  // A refused version must not leave a package file behind.
  EXPECT_FALSE(fs::exists(Dir / "out" / "com.example.good_v1_amd64.deb"));
}

}  // namespace
}  // namespace kru
