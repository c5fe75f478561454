/*
 * Unit tests for the Linux platform layer, each run in the test process or in forked children.
 * They cover password hashing and comparison, the per-identifier single-instance lock and its file
 * names, XDG data folders and escaped application folder names, private files and folders, system
 * limits, the engine-loader check, argument splitting and program starting, and the bare runtime
 * without a display. Several tests change environment variables such as XDG_RUNTIME_DIR,
 * XDG_DATA_HOME, HOME and PATH for the whole process, and later code reads whatever value they
 * left.
 */
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "platform/system/private_files.h"
#include "platform/system/process.h"
#include "platform/system/single_instance.h"
#include "platform/ui/application.h"
#include "runtime/exe_zip_loader.h"
#include "shared/security/app_password.h"
#include "shared/system/sys_utils.h"
#include "support/files.h"

namespace kru {
namespace {

using test::TTempDir;

// Writes through the shared test helper, turning the octal mode into filesystem permissions; 0644
// unless a caller asks for another.
void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  test::WriteExecutable(path, text, static_cast<std::filesystem::perms>(mode));
}

// lstat does not follow links, so a link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// --- application password ------------------------------------------------------------

TEST(AppPassword, MatchesPbkdf2TestVectors) {
  // RFC 7914 / RFC 6070-style vectors for PBKDF2-HMAC-SHA256, P="password", S="salt".
  const struct {
    unsigned iterations;
    const char* key;
  } rows[] = {{1, "Eg+2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs="},
              {2, "rk0Mla9rRtMtCt/5KPBt0CowP47zwlHf1uLYWpVHTEM="},
              {4096, "xeR41ZKIyEGqUw22hFxMjZYok6ABzk4RpJY4c6qYE0o="}};
  for (const auto& row : rows) {
    // The stored form joins the scheme name, the iteration count, the encoded salt and the encoded
    // key with '$'.
    const std::string expected =
        "pbkdf2-sha256$" + std::to_string(row.iterations) + "$c2FsdA==$" + row.key;
    EXPECT_EQ(HashAppPassword("password", row.iterations, "salt"), expected);
    EXPECT_TRUE(AppPasswordMatches(expected, "password"));
    // Comparison is case sensitive: "Password" must not match a hash of "password".
    EXPECT_FALSE(AppPasswordMatches(expected, "Password"));
  }
}

// Without iterations or salt, HashAppPassword picks a random salt and uses kAppPasswordIterations.
// Two hashes of the same non-ASCII password therefore differ, yet each still verifies.
TEST(AppPassword, FreshHashesUseRandomSaltAndVerify) {
  const std::string a = HashAppPassword("s3cret é");
  const std::string b = HashAppPassword("s3cret é");
  EXPECT_NE(a, b);
  EXPECT_TRUE(IsHashedAppPassword(a));
  // rfind at position 0 checks the hash starts with the scheme and the default count.
  EXPECT_EQ(a.rfind("pbkdf2-sha256$" + std::to_string(kAppPasswordIterations) + "$", 0), 0u);
  EXPECT_TRUE(AppPasswordMatches(a, "s3cret é"));
  EXPECT_FALSE(AppPasswordMatches(a, "s3cret"));
  // An empty attempt fails against a real hash.
  EXPECT_FALSE(AppPasswordMatches(a, ""));
}

// A stored value that is not a well-formed hash is compared as plain text, so it matches only
// itself.
TEST(AppPassword, StoredValuesThatAreNotWellFormedHashesCompareAsPlainText) {
  const std::string good = HashAppPassword("x", 3, "salt");
  const std::string key = good.substr(good.rfind('$') + 1);
  // Rows: no hash shape at all, a bare scheme, zero iterations, a leading zero in the count, a
  // non-numeric count, an empty salt, badly padded salt, a key of the wrong length, a trailing
  // '$', and the scheme in upper case.
  const struct {
    std::string stored;
  } rows[] = {{"secret"},
              {"pbkdf2-sha256$"},
              {"pbkdf2-sha256$0$c2FsdA==$" + key},
              {"pbkdf2-sha256$03$c2FsdA==$" + key},
              {"pbkdf2-sha256$x$c2FsdA==$" + key},
              {"pbkdf2-sha256$3$$" + key},
              {"pbkdf2-sha256$3$c2FsdA=$" + key},
              {"pbkdf2-sha256$3$c2FsdA==$c2FsdA=="},  // key of the wrong length
              {"pbkdf2-sha256$3$c2FsdA==$" + key + "$"},
              {"PBKDF2-SHA256$3$c2FsdA==$" + key}};
  for (const auto& row : rows) {
    EXPECT_FALSE(IsHashedAppPassword(row.stored)) << row.stored;
    EXPECT_TRUE(AppPasswordMatches(row.stored, row.stored)) << row.stored;
    EXPECT_FALSE(AppPasswordMatches(row.stored, "x")) << row.stored;
  }
  EXPECT_TRUE(IsHashedAppPassword(good));
  // Plain-text comparison is exact: letter case and a trailing space both count.
  EXPECT_FALSE(AppPasswordMatches("Secret", "secret"));
  EXPECT_FALSE(AppPasswordMatches("secret", "secret "));
}

// --- single-instance lock ------------------------------------------------------------

TEST(SingleInstanceLock, FileNamesKeepIdentifiersApart) {
  // The lock file lives in XDG_RUNTIME_DIR, so a fixed value makes the expected paths exact.
  g_setenv("XDG_RUNTIME_DIR", "/run/user/test", TRUE);
  const struct {
    const char* id;
    const char* path;
  } rows[] = {{"com.example.App-1_x", "/run/user/test/kru-com.example.App-1_x.lock"},
              {"a/b", "/run/user/test/kru-a%2Fb.lock"},
              {"a%2Fb", "/run/user/test/kru-a%252Fb.lock"},
              {"..", "/run/user/test/kru-...lock"},
              {"My App", "/run/user/test/kru-My%20App.lock"}};
  // The identifier is escaped into one file name: '/' and space become %XX and '%' itself becomes
  // %25, so "a/b" and "a%2Fb" get different files.
  for (const auto& row : rows) EXPECT_EQ(SingleInstanceLockPath(row.id), row.path);
  EXPECT_NE(SingleInstanceLockPath(std::string(300, 'a')),
            SingleInstanceLockPath(std::string(301, 'a')));
  // A 300-character identifier still yields a path under 120 bytes, while 300 and 301 characters
  // stay different, so long identifiers are shortened without colliding.
  EXPECT_LT(SingleInstanceLockPath(std::string(300, 'a')).size(), 120u);
}

// Asks for the lock from a child process and reports the answer as its exit code.
int AskInChild(const std::string& id, int holdForMs = 0) {
  // The lock is taken in a child so its holder is a separate process; the answer comes back as the
  // child's exit status.
  const pid_t pid = fork();
  if (pid == 0) {
    const auto r = AcquireSingleInstanceLock(id);
    if (holdForMs) g_usleep(holdForMs * 1000);
    // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
    // parent, so the parent's test output is not repeated.
    _exit(static_cast<int>(r));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // WEXITSTATUS keeps only the low 8 bits, which is enough for the TLockResult values.
  return WEXITSTATUS(status);
}

TEST(SingleInstanceLock, IsHeldWhileTheHolderLivesAndFreedWhenItDies) {
  TTempDir dir;
  g_setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), TRUE);
  const std::string id = "kru.test/lock";
  EXPECT_EQ(AskInChild(id), int(TLockResult::Acquired));  // freed when that child ended

  // This holder takes the lock and sleeps in pause() until it is killed, keeping the lock held
  // meanwhile.
  const pid_t holder = fork();
  if (holder == 0) {
    AcquireSingleInstanceLock(id);
    pause();
    _exit(0);
  }
  // Wait until the holder has it.
  for (int i = 0; i < 200 && AskInChild(id) != int(TLockResult::HeldElsewhere); ++i)
    g_usleep(20000);
  EXPECT_EQ(AskInChild(id), int(TLockResult::HeldElsewhere));
  // Locks for different identifiers are independent.
  EXPECT_EQ(AskInChild("kru.test/other"), int(TLockResult::Acquired));
  kill(holder, SIGKILL);  // a crash releases it too
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(AskInChild(id), int(TLockResult::Acquired));
}

// Asks to join the lock in a child, then asks for it as a start would; exit code
// 10 * joined + the second answer.
int JoinInChild(const std::string& id) {
  const pid_t pid = fork();
  if (pid == 0) {
    const bool joined = JoinSingleInstanceLockIfHeld(id);
    // 10 * joined encodes the join result: 12 would mean joined and then the given lock result.
    _exit(10 * joined + static_cast<int>(AcquireSingleInstanceLock(id)));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WEXITSTATUS(status);
}

TEST(SingleInstanceLock, JoiningTakesAShareOnlyWhenAnotherProcessHoldsIt) {
  TTempDir dir;
  g_setenv("XDG_RUNTIME_DIR", dir.Path().string().c_str(), TRUE);
  const std::string id = "kru.test/join";
  // Nobody holds it: nothing joined, nothing taken, so the start after it comes first.
  EXPECT_EQ(JoinInChild(id), int(TLockResult::Acquired));
  const pid_t holder = fork();
  if (holder == 0) {
    AcquireSingleInstanceLock(id);
    pause();
    _exit(0);
  }
  for (int i = 0; i < 200 && AskInChild(id) != int(TLockResult::HeldElsewhere); ++i)
    g_usleep(20000);
  // While another process holds the lock, joining succeeds, yet the child's own acquire is still
  // refused.
  EXPECT_EQ(JoinInChild(id), 10 + int(TLockResult::HeldElsewhere));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  // After the holder is killed, there is nothing to join again.
  EXPECT_EQ(JoinInChild(id), int(TLockResult::Acquired));
}

// --- folders --------------------------------------------------------------------------

TEST(SysUtils, LocalAppDataFolderFollowsXdgRules) {
  // Rows: an absolute XDG_DATA_HOME is used with a trailing slash added or kept; a relative, unset
  // or empty one falls back to HOME/.local/share/. A trailing slash on HOME is not doubled.
  const struct {
    const char* dataHome;  // null: unset
    const char* home;
    const char* expected;
  } rows[] = {{"/data/home", "/home/u", "/data/home/"},
              {"/data/home/", "/home/u", "/data/home/"},
              {"relative/path", "/home/u", "/home/u/.local/share/"},
              {nullptr, "/home/u", "/home/u/.local/share/"},
              {"", "/home/u/", "/home/u/.local/share/"}};
  // Each row sets or unsets the process environment before the call, and the last row's values
  // stay in place after the test.
  for (const auto& row : rows) {
    if (row.dataHome)
      g_setenv("XDG_DATA_HOME", row.dataHome, TRUE);
    else
      g_unsetenv("XDG_DATA_HOME");
    g_setenv("HOME", row.home, TRUE);
    EXPECT_EQ(TSysUtils::GetLocalAppDataDirPath(), row.expected);
  }
}

// The identifier becomes exactly one folder name. "." and ".." are escaped whole, while "../x"
// keeps its dots because its slash is escaped. '%' becomes %25, so "%2F" cannot collide with the
// escaped "/".
TEST(SysUtils, AppFolderNameIsAlwaysOneFolder) {
  const struct {
    const char* id;
    const char* name;
  } rows[] = {{"com.example.app", "com.example.app"},
              {"My App", "My App"},
              {".", "%2E"},
              {"..", "%2E%2E"},
              {"../x", "..%2Fx"},
              {"a/b", "a%2Fb"},
              {"50%", "50%25"},
              {"%2F", "%252F"}};
  for (const auto& row : rows) EXPECT_EQ(AppFolderName(row.id), row.name) << row.id;
}

// The tree has a read-only file, a nested file, and links to a folder and a file outside the tree.
TEST(SysUtils, DeleteDirectoryRemovesTheTreeButNeverFollowsLinks) {
  TTempDir dir;
  const std::string outside = dir / "outside";
  g_mkdir(outside.c_str(), 0700);
  WriteFile(outside + "/keep.txt", "keep");
  const std::string tree = dir / "tree";
  g_mkdir_with_parents((tree + "/a/b").c_str(), 0700);
  WriteFile(tree + "/a/b/file", "x");
  WriteFile(tree + "/top", "x", 0400);
  ASSERT_EQ(symlink(outside.c_str(), (tree + "/a/link-to-dir").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (tree + "/link-to-file").c_str()), 0);

  // A trailing slash on the path is accepted.
  EXPECT_TRUE(TSysUtils::DeleteDirectory(tree + "/"));
  EXPECT_FALSE(Exists(tree));
  // The links inside the tree were removed, not followed, so the outside file survives.
  EXPECT_TRUE(Exists(outside + "/keep.txt"));

  // A link to a folder is not a folder to delete; neither is a file or nothing.
  ASSERT_EQ(symlink(outside.c_str(), (dir / "link").c_str()), 0);
  // Each of these returns false: a link to a folder, with or without a trailing slash, a regular
  // file, a missing path and an empty path.
  for (const std::string& path : {(dir / "link").string(), (dir / "link/").string(),
                                  outside + "/keep.txt", (dir / "missing").string(), std::string()})
    EXPECT_FALSE(TSysUtils::DeleteDirectory(path)) << path;
  EXPECT_TRUE(Exists(outside + "/keep.txt"));
}

// FileHoldsExactly is true only for a regular file whose bytes equal the content exactly.
// ReplaceFileWith then leaves a regular file with the new bytes and the given mode, whatever was
// there before.
TEST(PrivateFiles, AFileIsReplacedUnlessItHoldsExactlyTheContent) {
  TTempDir dir;
  const std::string path = dir / "lib.so";
  const std::string other = dir / "other.so";
  WriteFile(other, "other");
  const struct {
    const char* what;
    std::function<void()> make;
    bool holds;
  } rows[] = {{"nothing there", [] {}, false},
              {"the same bytes", [&] { WriteFile(path, "content"); }, true},
              {"a longer file", [&] { WriteFile(path, "content+"); }, false},
              {"other bytes", [&] { WriteFile(path, "CONTENT"); }, false},
              {"a link to the same bytes",
               [&] {
                 // The link target is given the same bytes first, so the false result comes from
                 // the link itself, not from its content.
                 WriteFile(other, "content");
                 symlink(other.c_str(), path.c_str());
               },
               false}};
  for (const auto& row : rows) {
    // Each row starts with nothing at the path.
    g_unlink(path.c_str());
    row.make();
    EXPECT_EQ(FileHoldsExactly(path, "content"), row.holds) << row.what;
    // Replacement must succeed in every starting state, including when the path is missing or is a
    // link.
    ASSERT_TRUE(ReplaceFileWith(path, "new", 0700)) << row.what;
    EXPECT_TRUE(FileHoldsExactly(path, "new")) << row.what;
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << row.what;
    // The mode is checked after the replace, so it is the requested 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << row.what;
  }
  EXPECT_TRUE(FileHoldsExactly(other, "content"));  // the link was replaced, not followed
  EXPECT_TRUE(FileHoldsExactly(path, "new"));
  // Nothing but the file is left in the folder.
  GDir* listing = g_dir_open(dir.Path().string().c_str(), 0, nullptr);
  int entries = 0;
  while (g_dir_read_name(listing)) ++entries;
  g_dir_close(listing);
  // Exactly two entries remain, lib.so and other.so, so replacing leaves no temporary file behind.
  EXPECT_EQ(entries, 2);
  // A missing parent folder makes ReplaceFileWith fail; it does not create the folder.
  EXPECT_FALSE(ReplaceFileWith(dir / "missing/lib.so", "x", 0700));
}

TEST(PrivateFiles, FoldersAreMadePrivateAndKeptWithTheirContent) {
  TTempDir dir;
  const std::string fresh = dir / "a/b/app/";
  // Missing parents are created along the way, and the final folder gets mode 0700.
  EXPECT_EQ(EnsurePrivateFolder(fresh), TFolderResult::Created);
  struct stat st;
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const std::string open = dir / "open";
  g_mkdir(open.c_str(), 0755);
  // chmod after g_mkdir makes the mode truly 0755, since the mode given to mkdir is reduced by the
  // umask.
  chmod(open.c_str(), 0755);
  WriteFile(open + "/keep.txt", "keep");
  // An existing folder is tightened to 0700, and its content is kept.
  EXPECT_EQ(EnsurePrivateFolder(open), TFolderResult::Existed);
  ASSERT_EQ(stat(open.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(FileHoldsExactly(open + "/keep.txt", "keep"));

  WriteFile(dir / "file", "x");
  // A file in the way, or a file used as a parent, gives Failed.
  EXPECT_EQ(EnsurePrivateFolder(dir / "file"), TFolderResult::Failed);
  EXPECT_EQ(EnsurePrivateFolder(dir / "file/app/"), TFolderResult::Failed);
}

TEST(PrivateFiles, LimitsAreThoseOfTheSystem) {
  TTempDir dir;
  EXPECT_EQ(MaxFileNameLength(dir.Path().string()), 255u);
  // A path that does not exist yet still reports the limit.
  EXPECT_EQ(MaxFileNameLength(dir / "not/there/yet/"), 255u);
  // One environment entry of 128 KiB (its zero included) is what Linux lets a program inherit.
  EXPECT_EQ(MaxEnvironmentEntryLength(), 32u * static_cast<unsigned>(sysconf(_SC_PAGESIZE)) - 1);
  for (const std::size_t length : {MaxEnvironmentEntryLength(), MaxEnvironmentEntryLength() + 1}) {
    // "KRU_PROBE=" is 10 characters, so the entry is exactly `length` characters long.
    const std::string entry = "KRU_PROBE=" + std::string(length - 10, 'x');
    gchar* argv[] = {const_cast<gchar*>("/bin/true"), nullptr};
    gchar* envp[] = {const_cast<gchar*>(entry.c_str()), nullptr};
    GError* error = nullptr;
    const bool started = g_spawn_sync(nullptr, argv, envp, G_SPAWN_DEFAULT, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, &error);
    g_clear_error(&error);
    // The process starts at the limit and fails one character past it, which shows the limit is
    // exact.
    EXPECT_EQ(started, length == MaxEnvironmentEntryLength()) << length;
  }
}

// --- engine presence ------------------------------------------------------------------

TEST(SysUtils, CheckEdgeIsInstalledAsksTheLoaderForAVersion) {
  TTempDir dir;
  WriteFile(dir / "not-a-library.so", "garbage");
  const std::string bin = KRU_TEST_BIN_DIR;
  const struct {
    std::string path;
    bool installed;
  } rows[] = {{bin + "/libkru_fake_loader_ok.so", true},
              {bin + "/libkru_fake_loader_empty.so", false},
              {bin + "/libkru_fake_loader_noexport.so", false},
              {dir / "not-a-library.so", false},
              {dir / "missing.so", false},
              {"", false}};
  // Only the first row counts as installed: a loader that answers with a version. An empty answer,
  // a missing export, a file that is not a library, a missing file and an empty path all give
  // false.
  for (const auto& row : rows)
    EXPECT_EQ(TSysUtils::CheckEdgeIsInstalled(row.path), row.installed) << row.path;
  // A link to a loader counts (links are followed).
  ASSERT_EQ(symlink(rows[0].path.c_str(), (dir / "link.so").c_str()), 0);
  EXPECT_TRUE(TSysUtils::CheckEdgeIsInstalled(dir / "link.so"));
}

// --- programs -------------------------------------------------------------------------

TEST(SysUtils, ParseParametersSplitsWithoutAShell) {
  std::vector<std::string> argv;
  // Words split on whitespace with no shell: quotes group words and are removed, while $(...) and
  // backticks stay literal.
  ASSERT_TRUE(ParseParameters("/silent /install", argv));
  EXPECT_EQ(argv, (std::vector<std::string>{"/silent", "/install"}));
  ASSERT_TRUE(ParseParameters("\"a b\" 'c;d' $(x) `y`", argv));
  EXPECT_EQ(argv, (std::vector<std::string>{"a b", "c;d", "$(x)", "`y`"}));
  // argv held four words from the previous call, so this shows the call replaces the list;
  // whitespace alone is a success with no words.
  ASSERT_TRUE(ParseParameters("   ", argv));
  EXPECT_TRUE(argv.empty());
  // An unclosed quote is an error.
  EXPECT_FALSE(ParseParameters("\"unclosed", argv));
}

TEST(SysUtils, ShellExecStartsProgramsWithArgumentsAsWords) {
  TTempDir dir;
  const std::string out = dir / "out";
  const std::string script = dir / "prog";
  // The script writes to a .tmp file and renames it, so the output appears only when complete.
  WriteFile(script,
            "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" + out + ".tmp\"\nmv \"" +
                out + ".tmp\" \"" + out + "\"\n",
            0755);
  // The single-quoted part is one argument; if a shell ran it, the touch would create "pwned".
  ASSERT_TRUE(
      TSysUtils::ShellExec(script, "one \"two words\" ';touch " + (dir / "pwned").string() + "'"));
  // ShellExec returns without waiting, so the test polls up to 500 times, 10 ms apart (5 s), for
  // the output.
  for (int i = 0; i < 500 && !Exists(out); ++i) g_usleep(10000);
  gchar* raw = nullptr;
  ASSERT_TRUE(g_file_get_contents(out.c_str(), &raw, nullptr, nullptr));
  const std::string text = raw;
  g_free(raw);
  EXPECT_EQ(text, "[one]\n[two words]\n[;touch " + (dir / "pwned").string() + "]\n");
  EXPECT_FALSE(Exists(dir / "pwned"));
  // A missing program or an empty program name reports failure.
  EXPECT_FALSE(TSysUtils::ShellExec(dir / "missing-program", ""));
  EXPECT_FALSE(TSysUtils::ShellExec("", ""));
}

TEST(SysUtils, ShellExecAsAdminAndWaitReportsTheExitCode) {
  // A stand-in for pkexec first in PATH: runs the program, or refuses like pkexec does.
  TTempDir dir;
  // Exit code 126 is the refusal; otherwise the fake pkexec runs its arguments directly.
  WriteFile(dir / "pkexec", "#!/bin/sh\n[ -n \"$FAKE_PKEXEC_REFUSE\" ] && exit 126\nexec \"$@\"\n",
            0755);
  // The fake pkexec folder goes first in PATH, so it is found before any real one; PATH stays
  // changed for the rest of the process.
  const std::string path = dir.Path().string() + ":" + g_getenv("PATH");
  g_setenv("PATH", path.c_str(), TRUE);
  const struct {
    const char* program;
    const char* params;
    bool refuse;
    std::uint32_t expected;
  } rows[] = {{"/bin/sh", "-c \"exit 3\"", false, 3},
              {"/bin/sh", "-c 'exit 0'", false, 0},
              {"/bin/sh", "-c 'exit 3'", true, 0},        // elevation refused
              {"/nonexistent/installer", "", false, 0}};  // nothing could be started
  for (const auto& row : rows) {
    if (row.refuse)
      g_setenv("FAKE_PKEXEC_REFUSE", "1", TRUE);
    else
      g_unsetenv("FAKE_PKEXEC_REFUSE");
    EXPECT_EQ(TSysUtils::ShellExecAsAdminAndWait(nullptr, row.program, row.params), row.expected)
        << row.program << " " << row.params;
  }
  g_unsetenv("FAKE_PKEXEC_REFUSE");

  // The loop keeps the main loop running (a timer fires during the wait) and stops when the
  // application is asked to end.
  int ticks = 0;
  // A 50 ms timer counts ticks, which shows the main loop keeps dispatching during the wait.
  g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        ++*static_cast<int*>(data);
        return G_SOURCE_CONTINUE;
      },
      &ticks);
  g_timeout_add(
      300,
      [](gpointer) -> gboolean {
        // Asking the application to end at 300 ms stops the wait long before sleep 2 finishes.
        Application.Terminate();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  // The wait returns kStillActive when it is stopped before the program ends.
  EXPECT_EQ(TSysUtils::ShellExecAsAdminAndWait(nullptr, "/bin/sleep", "2"), kStillActive);
  // Over about 300 ms the 50 ms timer would fire about 6 times; requiring 3 leaves room for slow
  // machines.
  EXPECT_GE(ticks, 3);
}

}  // namespace
}  // namespace kru

namespace kru {
namespace {

TEST(Runtime, WithoutADisplayTheBareRuntimeStillEndsWithExitCodeZero) {
  gchar** env = g_get_environ();
  // Both display variables are removed from a copy of the environment, so the runtime sees no X or
  // Wayland display.
  env = g_environ_unsetenv(env, "DISPLAY");
  env = g_environ_unsetenv(env, "WAYLAND_DISPLAY");
  const std::string runtime = std::string(KRU_TEST_BIN_DIR) + "/KestruneRuntime";
  gchar* argv[] = {const_cast<gchar*>(runtime.c_str()), nullptr};
  gint status = -1;
  // Standard error goes to /dev/null; only the exit status is checked.
  ASSERT_TRUE(g_spawn_sync(nullptr, argv, env, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr,
                           nullptr, nullptr, &status, nullptr));
  g_strfreev(env);
  // WEXITSTATUS has meaning only when the child exited normally, so that is checked first.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kru
