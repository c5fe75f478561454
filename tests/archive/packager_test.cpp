// The packager as a user runs it: the kestrune program on a project folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>

#include "packager_support.h"
#include "shared/archive/calculations.h"
#include "shared/archive/exe_utils.h"
#include "shared/archive/zip_archive.h"
#include "shared/security/app_password.h"
#include "support/files.h"
#include "support/process.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using test::Kestrune;
using test::kIni;
using test::Quote;
using test::ReadPackage;
using test::Shell;
using test::TProject;
using test::TRunResult;
using test::TTempDir;

// The fixture builds a fresh project, runtime file and loader file in its own temp folder before
// each test. Members are initialised in declaration order: Dir before P, because P's paths use it,
// and P before the three references that alias its paths.
class PackagerTest : public ::testing::Test {
 protected:
  void SetUp() override { P.Create(); }
  std::string PackArgs(const fs::path& output) const { return P.PackArgs(output); }

  TTempDir Dir;
  TProject P{Dir / "project", Dir / "runtime", Dir / "loader.so"};
  const fs::path& Project = P.Project;
  const fs::path& Runtime = P.Runtime;
  const fs::path& Loader = P.Loader;
  // Only the path is set here. The "out" folder does not exist until a test creates it.
  fs::path Output = Dir / "out" / "Demo";
};

TEST_F(PackagerTest, PackedExecutableIsRuntimeFollowedByTheArchive) {
  // Needed because pack refuses an output folder that does not exist (see the "output folder
  // missing" refusal case).
  fs::create_directories(Output.parent_path());
  const auto packed = Kestrune(PackArgs(Output));
  ASSERT_EQ(packed.ExitCode, 0) << packed.Output;

  const std::string runtime = test::ReadAll(Runtime);
  const std::string exe = test::ReadAll(Output);
  ASSERT_GT(exe.size(), runtime.size());
  EXPECT_EQ(exe.substr(0, runtime.size()), runtime);
  EXPECT_NE(fs::status(Output).permissions() & fs::perms::owner_exec, fs::perms::none);
  // The archive is appended after the runtime's bytes, and the result must still start and exit
  // with 0.
  EXPECT_EQ(Shell(Quote(Output.string())).ExitCode, 0) << "the packed runtime still runs";

  const auto extracted =
      Kestrune("extract " + Quote(Output.string()) + " -o " + Quote((Dir / "a.zip").string()));
  ASSERT_EQ(extracted.ExitCode, 0) << extracted.Output;
  // extract writes exactly the bytes that follow the runtime prefix, so the archive is the file's
  // tail.
  EXPECT_EQ(test::ReadAll(Dir / "a.zip"), exe.substr(runtime.size()));
  const auto unzipped = Shell("unzip -t " + Quote((Dir / "a.zip").string()));
  // Plain unzip -t must fail because the entries are encrypted.
  EXPECT_NE(unzipped.ExitCode, 0) << "readable without the password";

  const auto entries = ReadPackage(Output);
  EXPECT_EQ(entries.at("kru-webviewjs"), "console.log('hi');");
  EXPECT_EQ(entries.at("WebView2LoaderWin64.dll"), "loader library");
  EXPECT_EQ(entries.at("web/index.html"), "<p>index</p>");
  EXPECT_EQ(entries.at("web/css/Site.css"), "p{}");
  EXPECT_EQ(entries.at("web/img/logo.bin"), test::ReadAll(Project / "web" / "img" / "logo.bin"));
  // Six entries: the five checked above plus kru.ini, and nothing else.
  EXPECT_EQ(entries.size(), 6u);
  // The password is stored hashed, everything else of kru.ini byte for byte.
  const std::string ini = entries.at("kru.ini");
  // "Password=" is 9 characters, so the prefix is kIni followed by those 9.
  ASSERT_EQ(ini.substr(0, kIni.size() + 9), kIni + "Password=");
  // Takes what lies between the 9-character "Password=" and the trailing 2-character "\r\n". The
  // length is ini.size() - kIni.size() - 9 - 2, which is the -11.
  const std::string stored = ini.substr(kIni.size() + 9, ini.size() - kIni.size() - 11);
  EXPECT_TRUE(AppPasswordMatches(stored, "letmein"));
  EXPECT_TRUE(IsHashedAppPassword(stored));
  EXPECT_EQ(ini.substr(ini.size() - 2), "\r\n");

  const auto listed = Kestrune("list " + Quote(Output.string()));
  EXPECT_EQ(listed.ExitCode, 0);
  for (const char* name :
       {"kru.ini", "kru-webviewjs", "WebView2LoaderWin64.dll", "web/index.html"}) {
    EXPECT_NE(listed.Output.find(name), std::string::npos) << listed.Output;
  }
  // The listing puts the size, a tab, then the name on each line. logo.bin must show as 40000
  // bytes.
  EXPECT_NE(listed.Output.find("40000\tweb/img/logo.bin"), std::string::npos);
}

TEST_F(PackagerTest, PlainPasswordOptionKeepsTheText) {
  // Two parent_path() calls on Dir/out/Demo give Dir, so the package goes to Dir/plain, in a
  // folder that already exists.
  const auto packed =
      Kestrune(PackArgs(Output.parent_path().parent_path() / "plain") + " --plain-password");
  ASSERT_EQ(packed.ExitCode, 0) << packed.Output;
  // With --plain-password the line keeps the text as written, and the rest of the file is still
  // kept byte for byte.
  EXPECT_EQ(ReadPackage(Dir / "plain").at("kru.ini"), kIni + "Password=letmein\r\n");
}

TEST_F(PackagerTest, MissingDefaultLoaderOnlyWarns) {
  // Without --loader the library is looked for beside the kestrune program:
  // a copy of it in a folder of its own finds none.
  fs::create_directories(Dir / "tool");
  // The copy lives in a folder of its own, so no loader library sits beside it. --loader is left
  // out below.
  fs::copy_file(KRU_KESTRUNE_PATH, Dir / "tool" / "kestrune");
  const auto packed =
      Shell(Quote((Dir / "tool" / "kestrune").string()) + " pack " + Quote(Project.string()) +
            " -o " + Quote((Dir / "noloader").string()) + " --runtime " + Quote(Runtime.string()));
  ASSERT_EQ(packed.ExitCode, 0) << packed.Output;
  // A missing default loader is not an error: exit 0, a warning in the output, and a package
  // without the library.
  EXPECT_NE(packed.Output.find("warning"), std::string::npos) << packed.Output;
  const auto entries = ReadPackage(Dir / "noloader");
  EXPECT_EQ(entries.count("WebView2LoaderWin64.dll"), 0u);
  EXPECT_EQ(entries.count("web/index.html"), 1u);
}

// TRefusal describes one refused pack. Setup breaks the freshly made project. ExtraArgs is
// appended to the pack arguments. ExitCode is expected to be 1 for bad input and 2 for usage
// errors such as an unknown option. Message is a substring the output must contain.
struct TRefusal {
  const char* Name;
  std::function<void(const TProject&)> Setup;
  std::string ExtraArgs;
  int ExitCode;
  const char* Message;
};

TEST_F(PackagerTest, RefusesBrokenProjectsAndRuntimes) {
  // In the first case, "signature" is 9 bytes long, which is why the expected message quotes
  // "already carries 9 bytes". Non-empty ExtraArgs begin with a space because they are glued onto
  // PackArgs.
  const TRefusal cases[] = {
      {"runtime with appended data",
       [](const TProject& t) { test::AppendAll(t.Runtime, "signature"); }, "", 1,
       "already carries 9 bytes"},
      {"runtime is no executable",
       [](const TProject& t) { test::WriteAll(t.Runtime, "#!/bin/sh\n"); }, "", 1,
       "not a usable executable"},
      {"missing kru.ini", [](const TProject& t) { fs::remove(t.Project / "kru.ini"); }, "", 1,
       "kru.ini"},
      {"empty ID",
       [](const TProject& t) {
         test::WriteAll(t.Project / "kru.ini", "[App]\nID=\nName=a\nDirName=web\n");
       },
       "", 1, "key ID"},
      {"no Name",
       [](const TProject& t) {
         test::WriteAll(t.Project / "kru.ini", "[App]\nID=a\nDirName=web\n");
       },
       "", 1, "key Name"},
      {"no DirName",
       [](const TProject& t) { test::WriteAll(t.Project / "kru.ini", "[App]\nID=a\nName=b\n"); },
       "", 1, "key DirName"},
      {"missing application folder", [](const TProject& t) { fs::remove_all(t.Project / "web"); },
       "", 1, "application folder"},
      {"DirName leaves the project",
       [](const TProject& t) {
         // ../project/web resolves back to the project's own web folder, yet it must still be
         // refused. The check rejects leaving the project on the way, not only the final target.
         test::WriteAll(t.Project / "kru.ini", "[App]\nID=a\nName=b\nDirName=../project/web\n");
       },
       "", 1, "inside the project"},
      {"loader given but missing", [](const TProject& t) { fs::remove(t.Loader); }, "", 1,
       "loader library not found"},
      {"unknown option", [](const TProject&) {}, " --fast", 2, "Unknown option --fast"},
      {"output folder missing", [](const TProject&) {}, " -o /nonexistent-kru/x", 1,
       "does not exist"},
  };
  // Each case gets a fresh TTempDir and project, so the damage one Setup does cannot reach the
  // next case.
  for (const TRefusal& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const TProject t{dir / "project", dir / "runtime", dir / "loader.so"};
    t.Create();
    c.Setup(t);
    const fs::path output = dir / "Demo";
    const auto r = Kestrune(t.PackArgs(output) + c.ExtraArgs);
    EXPECT_EQ(r.ExitCode, c.ExitCode) << r.Output;
    EXPECT_NE(r.Output.find(c.Message), std::string::npos) << r.Output;
    // A refused pack must leave neither the output file nor a ".tmp" file in the case folder.
    EXPECT_FALSE(fs::exists(output));
    for (const auto& e : fs::directory_iterator(dir.Path())) {
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos)
          << "left behind: " << e.path();
    }
  }
  // Leaving out -o is a usage error, exit 2, before anything is read.
  const auto noOutput = Kestrune("pack " + Quote(Project.string()));
  EXPECT_EQ(noOutput.ExitCode, 2);
  EXPECT_NE(noOutput.Output.find("needs -o"), std::string::npos) << noOutput.Output;
}

TEST_F(PackagerTest, ExtractAndListRefuseFilesWithoutAGoodArchive) {
  ASSERT_EQ(Kestrune(PackArgs(Dir / "good")).ExitCode, 0);
  const std::string good = test::ReadAll(Dir / "good");
  // Cutting the last 100 bytes removes the archive's end records.
  test::WriteAll(Dir / "truncated", good.substr(0, good.size() - 100));
  // A runtime followed by bytes that are not a zip: the tail exists but cannot be read.
  test::WriteAll(Dir / "garbage", test::ReadAll(Runtime) + "this is no zip archive");
  test::WriteAll(Dir / "text", "hello");
  // "runtime" is the fixture's unpacked runtime (Dir/runtime). "missing" names no file at all.
  // "text" is too short to be any executable.
  const std::pair<const char*, const char*> cases[] = {
      {"runtime", "carries no application archive"},
      {"missing", "No such file"},
      {"truncated", "damaged"},
      {"garbage", "damaged"},
      {"text", "neither an ELF nor a PE"},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    const std::string exe = Quote((Dir / file).string());
    for (const std::string& command :
         {"list " + exe, "extract " + exe + " -o " + Quote((Dir / "x.zip").string())}) {
      const auto r = Kestrune(command);
      EXPECT_EQ(r.ExitCode, 1) << command << r.Output;
      EXPECT_NE(r.Output.find(message), std::string::npos) << command << r.Output;
      // Checked after both list and extract: a failed extract must not leave a partial x.zip.
      EXPECT_FALSE(fs::exists(Dir / "x.zip"));
    }
  }
}

}  // namespace
}  // namespace kru
