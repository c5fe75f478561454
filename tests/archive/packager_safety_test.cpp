// What the packager must not let into a package, and what it must not leave behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "packager_support.h"
#include "support/files.h"
#include "support/process.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using test::Kestrune;
using test::kIni;
using test::Quote;
using test::ReadPackage;
using test::TProject;
using test::TTempDir;

// Each test packs a fresh project that TProject::Create builds in its own temporary folder. Dir is
// declared before P, Web and Output, which are all built from it.
class PackagerSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override { P.Create(); }

  TTempDir Dir;
  TProject P{Dir / "project", Dir / "runtime", Dir / "loader.so"};
  const fs::path Web = P.Project / "web";
  fs::path Output = Dir / "Demo";
};

// Covers every kind of link that stays inside the project: relative, going up a folder, absolute,
// and a folder link to a project folder outside web. Each is stored under its own name with the
// target's bytes.
TEST_F(PackagerSafetyTest, LinksArePackedUnderTheirOwnNamesWithTheirTargetsContent) {
  test::WriteAll(Web / "real.js", "real");
  fs::create_symlink("real.js", Web / "alias.js");
  fs::create_directories(Web / "sub");
  fs::create_symlink("../real.js", Web / "sub" / "up.js");
  fs::create_symlink(Web / "real.js", Web / "absolute.js");
  // A folder of the project outside the application folder, linked into it.
  test::WriteAll(P.Project / "shared" / "lib" / "util.js", "util");
  fs::create_symlink("../shared/lib", Web / "lib");

  const auto packed = Kestrune(P.PackArgs(Output));
  ASSERT_EQ(packed.ExitCode, 0) << packed.Output;
  const auto entries = ReadPackage(Output);
  EXPECT_EQ(entries.at("web/real.js"), "real");
  EXPECT_EQ(entries.at("web/alias.js"), "real");
  EXPECT_EQ(entries.at("web/sub/up.js"), "real");
  EXPECT_EQ(entries.at("web/absolute.js"), "real");
  EXPECT_EQ(entries.at("web/lib/util.js"), "util");
  EXPECT_EQ(entries.size(), 6u + 5u);
  for (const auto& [name, content] : entries) {
    // No stored name keeps a parent step, even for links whose text starts with "../".
    EXPECT_EQ(name.find(".."), std::string::npos) << name;
  }
}

// One refusal case: Setup damages a freshly created project, and Message must appear in the
// packer's output.
struct TRefusal {
  const char* Name;
  std::function<void(const TProject&)> Setup;
  const char* Message;
};

TEST_F(PackagerSafetyTest, RefusesLinksLeavingTheProjectBrokenLinksAndCaseClashes) {
  const TRefusal cases[] = {
      {"link to a system file",
       [](const TProject& t) { fs::create_symlink("/etc/passwd", t.Project / "web" / "passwd"); },
       "The link \"web/passwd\" points outside the project folder, to \"/etc/passwd\""},
      {"relative link out of the project",
       [](const TProject& t) {
         // The secret lies beside the project folder, two steps up from web.
         test::WriteAll(t.Project.parent_path() / "secret.txt", "secret");
         fs::create_symlink("../../secret.txt", t.Project / "web" / "notes.txt");
       },
       "The link \"web/notes.txt\" points outside the project folder"},
      {"folder link out of the project",
       [](const TProject& t) {
         // web/css exists from Create, so the link sits inside the application folder and points
         // at the folder that holds the project.
         fs::create_symlink(t.Project.parent_path(), t.Project / "web" / "css" / "home");
       },
       "The link \"web/css/home\" points outside the project folder"},
      {"application folder is a link out of the project",
       [](const TProject& t) {
         // The whole application folder moves out of the project and a link takes its place.
         fs::rename(t.Project / "web", t.Project.parent_path() / "elsewhere");
         fs::create_symlink("../elsewhere", t.Project / "web");
       },
       "The application folder \"web\" is a link that points outside the project folder"},
      {"dangling link",
       [](const TProject& t) { fs::create_symlink("gone.js", t.Project / "web" / "app.js"); },
       "The link \"web/app.js\" points to \"gone.js\", which does not exist"},
      {"link to itself",
       [](const TProject& t) { fs::create_symlink("self", t.Project / "web" / "self"); },
       "The link \"web/self\" is part of a link loop"},
      {"folder link to its own parent",
       [](const TProject& t) { fs::create_symlink("..", t.Project / "web" / "css" / "back"); },
       "The link \"web/css/back\" leads back into a folder that contains it"},
      {"names differing only in case",
       [](const TProject& t) { test::WriteAll(t.Project / "web" / "Index.html", "<p>other</p>"); },
       "\"web/Index.html\" and \"web/index.html\" differ only in letter case"},
      {"case clash through a folder",
       [](const TProject& t) { test::WriteAll(t.Project / "web" / "CSS" / "site.css", "a{}"); },
       "\"web/CSS/site.css\" and \"web/css/Site.css\" differ only in letter case"},
      {"folder links multiplying the files",
       [](const TProject& t) {
         // Two links in each of eight folders to the next: 256 ways to the 256 files of the last.
         const fs::path base = t.Project / "web" / "fan";
         // Levels 0 to 7 each link twice to the next level. That gives 2^8 = 256 paths to folder
         // 8, and 256 * 256 = 65536 file paths, one more than 65535.
         for (int i = 0; i < 8; ++i) {
           fs::create_directories(base / std::to_string(i));
           for (const char* link : {"a", "b"}) {
             fs::create_symlink("../" + std::to_string(i + 1), base / std::to_string(i) / link);
           }
         }
         for (int i = 0; i < 256; ++i) test::WriteAll(base / "8" / std::to_string(i), "");
       },
       "holds more than 65535 files"},
      {"name that is not UTF-8",
       [](const TProject& t) { test::WriteAll(t.Project / "web" / "h\xff.js", "x"); },
       "The file name \"web/h\\xFF.js\" is not valid UTF-8"},
  };
  // Each case gets its own folder and project, so one case's damage can't reach another.
  for (const TRefusal& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const TProject t{dir / "project", dir / "runtime", dir / "loader.so"};
    t.Create();
    c.Setup(t);
    const fs::path output = dir / "Demo";
    const auto r = Kestrune(t.PackArgs(output));
    // A refusal exits with 1, names the cause, creates no output and leaves no .tmp file in the
    // folder.
    EXPECT_EQ(r.ExitCode, 1) << r.Output;
    EXPECT_NE(r.Output.find(c.Message), std::string::npos) << r.Output;
    EXPECT_FALSE(fs::exists(output));
    for (const auto& e : fs::directory_iterator(dir.Path())) {
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos)
          << "left behind: " << e.path();
    }
  }
}

TEST_F(PackagerSafetyTest, ListShowsControlCharactersInNamesEscaped) {
  const std::pair<std::string, std::string> names[] = {
      {"a\nfake line.js", "web/a\\nfake line.js"},
      {"b\x1b[2Jclear.js", "web/b\\x1B[2Jclear.js"},
      {"c\r\tback.js", "web/c\\r\\tback.js"},
      {"d\\e.js", "web/d\\\\e.js"},
      {"f\u202Eevil.js", "web/f\\u{202E}evil.js"},
      {"g\xc2\x9b"
       "csi.js",
       "web/g\\u{009B}csi.js"},
      {"caf\u00e9.js", "web/caf\u00e9.js"},
  };
  // Every file holds the single byte x, and its listing line is expected as 1, a tab and the
  // escaped name.
  for (const auto& [file, shown] : names) test::WriteAll(Web / file, "x");
  ASSERT_EQ(Kestrune(P.PackArgs(Output)).ExitCode, 0);

  const auto listed = Kestrune("list " + Quote(Output.string()));
  ASSERT_EQ(listed.ExitCode, 0) << listed.Output;
  for (const auto& [file, shown] : names) {
    EXPECT_NE(listed.Output.find("1\t" + shown + "\n"), std::string::npos) << shown;
  }
  // None of the raw escape, carriage return or U+202E characters may reach the listing.
  EXPECT_EQ(listed.Output.find('\x1b'), std::string::npos);
  EXPECT_EQ(listed.Output.find('\r'), std::string::npos);
  EXPECT_EQ(listed.Output.find("\u202E"), std::string::npos);
  // One line per entry, so an unescaped newline in a name would show up as an extra line.
  const auto lines = std::count(listed.Output.begin(), listed.Output.end(), '\n');
  EXPECT_EQ(static_cast<std::size_t>(lines), ReadPackage(Output).size()) << listed.Output;
}

TEST_F(PackagerSafetyTest, NamesWhatItLeavesOut) {
  test::WriteAll(Web / "kept.js", "x");
  // A named pipe is no regular file; the link to it must be left out too, with its own warning.
  ASSERT_EQ(mkfifo((Web / "pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", Web / "to-pipe");
  // 2>&1 sends the warnings into Output.
  const auto packed = Kestrune(P.PackArgs(Output) + " 2>&1");
  ASSERT_EQ(packed.ExitCode, 0) << packed.Output;
  for (const char* entry : {"web/pipe", "web/to-pipe"}) {
    EXPECT_NE(packed.Output.find("warning: \"" + std::string(entry) + "\" is no regular file"),
              std::string::npos)
        << packed.Output;
  }
  const auto entries = ReadPackage(Output);
  EXPECT_EQ(entries.count("web/kept.js"), 1u);
  EXPECT_EQ(entries.count("web/pipe"), 0u);
}

// A file no package can hold is refused before a byte of it is read: with a few seconds of
// processor time the packer gives its answer, where reading 4.5 GB would take far longer.
TEST_F(PackagerSafetyTest, RefusesAFileBeyondFourGigabytesBeforeReadingIt) {
  // 4608 MiB is 4.5 GiB, past the 4 GB limit.
  const std::uint64_t big = 4608ull << 20;
  test::WriteAll(Web / "big.bin", "");
  fs::resize_file(Web / "big.bin", big);  // sparse: takes no room
  // ulimit -t 10 kills the packer after ten seconds of processor time, so it can print the refusal
  // only if it checks the size before reading the file.
  const auto packed =
      test::Shell("ulimit -t 10; " + Quote(KRU_KESTRUNE_PATH) + " " + P.PackArgs(Output) + " 2>&1");
  EXPECT_NE(packed.ExitCode, 0);
  EXPECT_NE(packed.Output.find("\"web/big.bin\" is larger than 4 GB."), std::string::npos)
      << packed.Output;
  EXPECT_FALSE(fs::exists(Output));
}

TEST_F(PackagerSafetyTest, WarnsWhenTheProjectTurnsWebSecurityOff) {
  const std::pair<const char*, bool> cases[] = {
      {"--disable-web-security", true},
      {"--autoplay-policy=no-user-gesture-required \"--disable-web-security\"", true},
      {"--disable-web-security-checks", false},
      {"--autoplay-policy=no-user-gesture-required", false},
  };
  for (const auto& [arguments, warns] : cases) {
    SCOPED_TRACE(arguments);
    // Each case rewrites kru.ini from kIni, which drops the Password line that Create added.
    test::WriteAll(P.Project / "kru.ini", kIni + "WebviewArguments=" + arguments + "\r\n");
    const auto packed = Kestrune(P.PackArgs(Output));
    EXPECT_EQ(packed.ExitCode, 0) << packed.Output;
    // Only the exact flag warns, quoted or not; a longer flag that shares its prefix does not.
    EXPECT_EQ(packed.Output.find("warning: kru.ini turns web security off") != std::string::npos,
              warns)
        << packed.Output;
    // A warning doesn't stop the package from being written.
    EXPECT_EQ(ReadPackage(Output).count("web/index.html"), 1u);
  }
}

// Starts the packer with the default reaction to termination signals, output discarded.
pid_t StartKestrune(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Ignored signal dispositions would survive execv, so the child resets SIGINT and SIGTERM to
    // the default; stdin, stdout and stderr all go to /dev/null.
    for (int s : {SIGINT, SIGTERM}) ::signal(s, SIG_DFL);
    const int devNull = ::open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) ::dup2(devNull, fd);
    // execv takes a null-terminated array of mutable pointers. If it fails, _exit(127) ends the
    // child without running the parent's exit handlers.
    std::vector<char*> argv{const_cast<char*>(KRU_KESTRUNE_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Returns -1 if fork failed, which the caller's ASSERT_GT catches.
  return pid;
}

// The error_code overload makes a missing or unreadable folder count as having no temporary file,
// instead of throwing.
bool HasTempFile(const fs::path& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.path().filename().string().find(".tmp") != std::string::npos) return true;
  }
  return false;
}

TEST_F(PackagerSafetyTest, InterruptedPackLeavesNoTemporaryFileAndKeepsThePreviousPackage) {
  fs::create_directories(Output.parent_path());
  // A first, complete pack makes the package that must survive the interrupted one.
  ASSERT_EQ(Kestrune(P.PackArgs(Output)).ExitCode, 0);
  const std::string previous = test::ReadAll(Output);
  // Large enough that the packer is still writing when the signal comes; sparse, so cheap.
  { std::ofstream(Web / "video.bin"); }
  fs::resize_file(Web / "video.bin", std::uintmax_t{1} << 30);

  // Both signals are tried against the same previous package.
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const pid_t pid = StartKestrune({"pack", P.Project.string(), "-o", Output.string(), "--runtime",
                                     P.Runtime.string(), "--loader", P.Loader.string()});
    ASSERT_GT(pid, 0);
    int status = 0;
    bool exited = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every millisecond until a .tmp file shows the packer is writing, and fails if the
    // packer exits first. After 60 seconds without a .tmp file it is signalled anyway.
    while (!HasTempFile(Output.parent_path()) && std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(exited) << "the packer ended before it was interrupted";
    ::kill(pid, signal);
    // The status must show death by that same signal, not a normal exit after catching it.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    // Although killed mid-write, the packer must leave no .tmp file and must not replace the
    // earlier package.
    EXPECT_FALSE(HasTempFile(Output.parent_path()));
    EXPECT_TRUE(test::ReadAll(Output) == previous) << "the previous package was replaced";
  }
}

}  // namespace
}  // namespace kru
