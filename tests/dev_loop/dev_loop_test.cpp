// The developer's loop as a developer meets it, each test in its own display: a project
// made by `kestrune init` and shown by `kestrune run` (the real runtime and engine), edited
// while it runs; a development server loaded with --url; a packed application under
// KRU_DEBUG=1; a frame that is not the application's calling kru; and an application
// routed with the History API. Pages report through their title, which the window caption
// follows (App/DynamicAppTitle=1); the terminal is read from the standard error.

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/text.h"
#include "support/windows.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using namespace test;

const std::string kKestrune = KRU_KESTRUNE_PATH;

// The processes `parent` started, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  const std::string list =
      "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
  if (!fs::exists(list)) return children;
  std::istringstream words(ReadAll(list));
  for (pid_t pid = 0; words >> pid;) children.push_back(pid);
  return children;
}

// Ended, or ended and not yet waited for by its parent.
bool Ended(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  if (!fs::exists(stat)) return true;
  const std::string line = ReadAll(stat);
  const auto paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

// A loopback port nothing listens on (for a moment).
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(s);
  return ntohs(address.sin_port);
}

// A page that counts its loads in the tab (sessionStorage) and shows the count and kru's
// answer in its title: "<label> <loads> hello <version>".
std::string CountingPage(const std::string& label) {
  return "<!doctype html><title>loading</title><script>"
         "var n = Number(sessionStorage.getItem('loads') || 0) + 1;"
         "sessionStorage.setItem('loads', n);"
         "kru.hello().then(function (v) { document.title = '" +
         label +
         " ' + n + ' hello ' + v; },"
         " function (e) { document.title = '" +
         label + " ' + n + ' refused ' + e; });</script>";
}

// The load count of a CountingPage caption, 0 for any other caption.
int Loads(const std::string& caption, const std::string& label) {
  std::smatch match;
  if (!std::regex_search(caption, match, std::regex("^" + label + " ([0-9]+) "))) return 0;
  return std::stoi(match[1].str());
}

// Added to every page of the Vite application: once the router has drawn and kru has
// answered, follows the link to /users/7, reloads there, and reports what the reload shows
// and where the application started.
const char kRouteSteps[] = R"js((function () {
  var timer = setInterval(function () {
    var view = document.getElementById('view'), runtime = document.getElementById('runtime');
    if (!view || !runtime || runtime.textContent === 'waiting') return;
    var path = view.getAttribute('data-path'), step = sessionStorage.getItem('kru-step') || 'start';
    if (step === 'start') {
      sessionStorage.setItem('kru-step', 'pushed');
      sessionStorage.setItem('kru-start', path);
      document.querySelector('a[href="/users/7"]').click();
    } else if (step === 'pushed' && path === '/users/7') {
      sessionStorage.setItem('kru-step', 'reloaded');
      clearInterval(timer);
      location.reload();
    } else if (step === 'reloaded') {
      clearInterval(timer);
      document.title = 'done ' + path + ' ' + view.textContent + ' ' + runtime.textContent +
          ' from ' + sessionStorage.getItem('kru-start');
    }
  }, 100);
})();)js";

const std::string kRoutedCaption = "done /users/7 User 7 kru [0-9][0-9.]* from /";

class DevLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_ / "home");
    env_ = {{"HOME", (tmp_ / "home").string()},
            {"XDG_DATA_HOME", (tmp_ / "home" / "data").string()},
            {"XDG_CACHE_HOME", (tmp_ / "home" / "cache").string()},
            {"XDG_CONFIG_HOME", (tmp_ / "home" / "config").string()},
            {"LANG", "C.UTF-8"},
            {"UNSET:KRU_DEBUG", ""}};
  }

  // Starts a command line with its standard error going to `log`.
  TProcess& Start(const std::vector<std::string>& argv, const fs::path& log,
                  const std::map<std::string, std::string>& env = {}) {
    std::string line = "exec";
    for (const auto& word : argv) line += " " + Quote(word);
    line += " 2>" + Quote(log.string());
    auto all = env_;
    for (const auto& [k, v] : env) {
      all.erase("UNSET:" + k);
      all[k] = v;
    }
    processes_.push_back(
        std::make_unique<TProcess>(std::vector<std::string>{"sh", "-c", line}, all));
    return *processes_.back();
  }

  // A project with kru.ini and the application folder "app" holding `files`.
  fs::path Project(const std::string& name, const std::string& ini,
                   const std::map<std::string, std::string>& files) {
    const fs::path dir = tmp_ / name;
    WriteAll(dir / "kru.ini", "[App]\nID=org.kestrune.test." + name + "\nName=" + name +
                                  "\nDirName=app\nDynamicAppTitle=1\n" + ini);
    for (const auto& [file, text] : files) WriteAll(dir / "app" / file, text);
    return dir;
  }

  // Serves `folder` on 127.0.0.1:`port` with python's web server, its log going to `log`.
  void Serve(const fs::path& folder, int port, const fs::path& log) {
    processes_.push_back(std::make_unique<TProcess>(
        std::vector<std::string>{"sh", "-c",
                                 "cd " + Quote(folder.string()) +
                                     " && exec python3 -u -m http.server " + std::to_string(port) +
                                     " --bind 127.0.0.1 >" + Quote(log.string()) + " 2>&1"},
        env_));
  }

  // Presses `key` in the window showing a CountingPage until its load count goes past
  // `loads` (a key sent before the window has the focus is lost); the new count.
  int PressForReload(const std::string& key, const std::string& label, int loads) {
    int now = loads;
    WaitUntil(
        [&] {
          const std::string window = WaitWindow(label + " .*", 0, 5);
          if (window.empty()) return false;
          Focus(window);
          Capture({"xdotool", "key", key});
          WaitCaption([&](const std::string& c) { return (now = Loads(c, label)) > loads; }, 10);
          return now > loads;
        },
        60);
    return now;
  }

  // A python web server serving a page that calls kru.hello() and shows the answer in its
  // title, run as `user` (empty: ourselves); its origin.
  std::string StartServer(const std::string& user) {
    const fs::path served = tmp_ / "served";
    WriteAll(served / "index.html",
             "<!doctype html><title>loading</title><script>"
             "kru.hello().then(function (v) { document.title = 'server hello ' + v; },"
             " function (e) { document.title = 'server refused ' + e; });</script>");
    // The other user must be able to read the page.
    for (const fs::path& dir : {tmp_.Path(), served})
      fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(served / "index.html", fs::perms::others_read, fs::perm_options::add);
    const fs::path serverLog = tmp_ / "server.log";
    const std::string as = user.empty() ? "" : "runuser -u " + user + " -- ";
    processes_.push_back(std::make_unique<TProcess>(
        std::vector<std::string>{"sh", "-c",
                                 "cd " + Quote(served.string()) + " && exec " + as +
                                     "python3 -u -m http.server 0 --bind 127.0.0.1 >" +
                                     Quote(serverLog.string()) + " 2>&1"},
        env_));
    // The port is copied out while the log text it was found in still lives.
    std::string port;
    EXPECT_TRUE(WaitUntil([&] {
      const std::string text = fs::exists(serverLog) ? ReadAll(serverLog) : "";
      std::smatch match;
      if (!std::regex_search(text, match, std::regex("port ([0-9]+)"))) return false;
      port = match[1].str();
      return true;
    })) << "the test server did not start";
    return "http://127.0.0.1:" + port;
  }

  fs::path Pack(const fs::path& project) {
    const fs::path exe = tmp_ / (project.filename().string() + ".bin");
    const TRunResult r =
        Shell(Quote(kKestrune) + " pack " + Quote(project.string()) + " -o " + Quote(exe.string()));
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return exe;
  }

  // The caption of the only application window, polled until `holds`.
  std::string WaitCaption(const std::function<bool(const std::string&)>& holds,
                          double seconds = 60) {
    std::string caption;
    WaitUntil(
        [&] {
          for (const auto& w : FindWindows(".*")) {
            caption = Trimmed(Capture({"xdotool", "getwindowname", w}));
            if (holds(caption)) return true;
          }
          return false;
        },
        seconds);
    return caption;
  }
  std::string WaitCaption(const std::string& wanted, double seconds = 60) {
    return WaitCaption([&](const std::string& c) { return c == wanted; }, seconds);
  }

  bool WaitLog(const fs::path& log, const std::string& part, double seconds = 30) {
    return WaitUntil([&] { return fs::exists(log) && Has(ReadAll(log), part); }, seconds);
  }

  // Packs the built application in `source` (kru.ini and dist/) with
  // App/HistoryFallback=`fallback`, runs it, and returns the caption it settles on.
  std::string CaptionAfterRoutes(const fs::path& source, const std::string& fallback,
                                 const std::string& settled) {
    const fs::path project = tmp_ / ("vite-" + fallback);
    fs::create_directories(project);
    fs::copy(source / "dist", project / "dist", fs::copy_options::recursive);
    const std::string ini =
        std::regex_replace(ReadAll(source / "kru.ini"), std::regex("HistoryFallback=1"),
                           "HistoryFallback=" + fallback);
    WriteAll(project / "kru.ini", ini);
    WriteAll(project / "kru-webviewjs", kRouteSteps);
    const fs::path exe = Pack(project);
    const fs::path log = tmp_ / ("vite-" + fallback + ".log");
    Start({exe.string()}, log);
    const std::string caption =
        WaitCaption([&](const std::string& c) { return std::regex_match(c, std::regex(settled)); });
    EXPECT_TRUE(std::regex_match(caption, std::regex(settled))) << caption << "\n" << ReadAll(log);
    processes_.clear();
    WaitNoWindow(".*", 0, 20);
    return caption;
  }

  TTempDir tmp_{"kru-dev-loop"};
  std::map<std::string, std::string> env_;
  std::vector<std::unique_ptr<TProcess>> processes_;
};

// init makes a project that run shows; an edit reloads the page within moments, and the
// page's console.error and uncaught error reach the terminal with their file and line.
TEST_F(DevLoop, InitThenRunShowsReloadsAndPrintsTheConsole) {
  const fs::path project = tmp_ / "hello-app";
  const TRunResult init = Shell(Quote(kKestrune) + " init " + Quote(project.string()));
  ASSERT_EQ(init.ExitCode, 0) << init.Output;
  for (const char* file : {"kru.ini", "app/index.html", "app/main.js", "kru.d.ts", "jsconfig.json"})
    EXPECT_TRUE(fs::is_regular_file(project / file)) << file;
  EXPECT_TRUE(Has(ReadAll(project / "kru.d.ts"), "isRuntime")) << "kru.d.ts is not the library's";
  // A second init never writes over a project.
  EXPECT_NE(Shell(Quote(kKestrune) + " init " + Quote(project.string())).ExitCode, 0);

  const fs::path log = tmp_ / "run.log";
  TProcess& run = Start({kKestrune, "run", project.string()}, log);
  EXPECT_EQ(WaitCaption("hello-app"), "hello-app") << ReadAll(log);

  WriteAll(project / "app" / "main.js",
           "kru.hello().then(function (v) { document.title = 'edited ' + v; });\n"
           "console.error('dev-loop error', 42);\n"
           "setTimeout(function () { throw new Error('dev-loop uncaught'); }, 0);\n");
  EXPECT_TRUE(Has(WaitCaption([](const std::string& c) { return Has(c, "edited "); }), "edited "))
      << ReadAll(log);
  EXPECT_TRUE(WaitLog(log, "console.error file:///main.js:2: dev-loop error 42")) << ReadAll(log);
  EXPECT_TRUE(WaitLog(log, "dev-loop uncaught")) << ReadAll(log);
  EXPECT_TRUE(std::regex_search(
      ReadAll(log), std::regex("uncaught error file:///main.js:3: .*dev-loop uncaught")))
      << ReadAll(log);
  EXPECT_TRUE(Has(ReadAll(log), "main.js changed, reloading")) << ReadAll(log);
  EXPECT_TRUE(run.Running());
}

// What `vite build --watch` does on each save: empties the output folder and writes the new
// bundle over ~150 ms (the script, its style, then the page naming them); the page counts
// its loads in the tab and shows them with its bundle's version and the load time (ms).
void WriteBuild(const fs::path& dist, int version) {
  const std::string v = std::to_string(version);
  for (const auto& entry : fs::directory_iterator(dist)) fs::remove_all(entry.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  WriteAll(dist / "assets" / ("index-" + v + ".js"),
           "var n = Number(sessionStorage.getItem('loads') || 0) + 1;"
           "sessionStorage.setItem('loads', n);"
           "document.title = 'build ' + n + ' v" +
               v + " at ' + Date.now();");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  WriteAll(dist / "assets" / ("index-" + v + ".css"), "body { margin: 0 }");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  WriteAll(dist / "index.html",
           "<!doctype html><title>build</title><link rel=stylesheet href=assets/index-" + v +
               ".css><script src=assets/index-" + v + ".js></script>");
}

// Under run, one save of a watching build gives one reload showing the new bundle; sources
// outside the application folder and editors' temporary files give none and are not named.
TEST_F(DevLoop, OneReloadPerBuildOfAWatchingBuild) {
  const fs::path project = tmp_ / "watch-app";
  WriteAll(project / "kru.ini",
           "[App]\nID=org.kestrune.test.watch\nName=watch\nDirName=dist\nDynamicAppTitle=1\n");
  WriteAll(project / "src" / "main.ts", "export {};\n");
  fs::create_directories(project / "dist");
  WriteBuild(project / "dist", 0);
  const fs::path log = tmp_ / "run.log";
  Start({kKestrune, "run", project.string()}, log);
  const std::regex shown("build ([0-9]+) v([0-9]+) at ([0-9]+)");
  std::smatch match;
  std::string caption =
      WaitCaption([&](const std::string& c) { return std::regex_match(c, shown); });
  ASSERT_TRUE(std::regex_match(caption, match, shown)) << caption << "\n" << ReadAll(log);
  EXPECT_EQ(match[1].str(), "1");
  std::vector<long long> delays;
  for (int save = 1; save <= 5; ++save) {
    SCOPED_TRACE("save " + std::to_string(save));
    // A source edit, and an editor's temporary files in the output: no reload of their own.
    WriteAll(project / "src" / "main.ts", "export const save = " + std::to_string(save) + ";\n");
    WriteAll(project / "dist" / ".index.html.swp", "swap");
    WriteAll(project / "dist" / "4913", "");
    fs::remove(project / "dist" / "4913");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    WriteBuild(project / "dist", save);
    const auto written = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    const std::string version = "v" + std::to_string(save) + " ";
    caption = WaitCaption([&](const std::string& c) { return Has(c, version); });
    ASSERT_TRUE(std::regex_match(caption, match, shown)) << caption << "\n" << ReadAll(log);
    delays.push_back(std::stoll(match[3].str()) - written);
  }
  // Any later reload would come within moments.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  caption = WaitCaption([&](const std::string& c) { return std::regex_match(c, shown); });
  ASSERT_TRUE(std::regex_match(caption, match, shown)) << caption;
  EXPECT_EQ(match[1].str(), "6") << "reloads for 5 builds: one at start, then one each\n"
                                 << ReadAll(log);
  const std::string terminal = ReadAll(log);
  for (const char* name : {"swp", "4913", "main.ts"}) EXPECT_FALSE(Has(terminal, name)) << terminal;
  EXPECT_TRUE(Has(terminal, "dist/")) << terminal;
  std::string shownDelays;
  for (const long long d : delays) shownDelays += " " + std::to_string(d);
  RecordProperty("ms_from_last_write_to_page", shownDelays);
  std::cout << "from the last write to the new page's script (ms):" << shownDelays << "\n";
}

// Ending `kestrune run` by a signal (kill, ctrl+C, a closed terminal) ends the runtime it
// started and its window with it.
TEST_F(DevLoop, EndingRunBySignalEndsTheRuntime) {
  const fs::path project =
      Project("signal-app", "", {{"index.html", "<title>signal ready</title>"}});
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path log = tmp_ / ("run-" + std::to_string(signal) + ".log");
    TProcess& run = Start({kKestrune, "run", project.string()}, log);
    ASSERT_EQ(WaitCaption("signal ready"), "signal ready") << ReadAll(log);
    std::vector<pid_t> runtimes;
    ASSERT_TRUE(WaitUntil([&] { return !(runtimes = ChildrenOf(run.Pid())).empty(); }));
    ASSERT_EQ(::kill(run.Pid(), signal), 0);
    EXPECT_EQ(run.WaitExit(30), 128 + signal) << ReadAll(log);
    for (const pid_t runtime : runtimes)
      EXPECT_TRUE(WaitUntil([&] { return Ended(runtime); }, 20)) << "runtime " << runtime;
    EXPECT_TRUE(WaitNoWindow("signal ready", 0, 20));
    processes_.clear();
  }
}

// run --url started before its development server (and before the build output exists)
// says on the terminal and in the window that it waits, loads the page with its bridge as
// soon as the server answers; F5 and ctrl+R reload it once each.
TEST_F(DevLoop, UrlWaitsForTheServerAndReloadsWithKeys) {
  const fs::path project = tmp_ / "early-app";
  WriteAll(project / "kru.ini",
           "[App]\nID=org.kestrune.test.early\nName=early\nDirName=dist\nDynamicAppTitle=1\n");
  const int port = FreePort();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/index.html";
  const fs::path log = tmp_ / "run.log";
  TProcess& run = Start({kKestrune, "run", project.string(), "--url", url}, log);
  EXPECT_TRUE(WaitLog(
      log, "waiting for the development server at http://127.0.0.1:" + std::to_string(port)))
      << ReadAll(log);
  EXPECT_EQ(WaitCaption("Waiting for the development server"), "Waiting for the development server")
      << ReadAll(log);
  ASSERT_TRUE(run.Running()) << ReadAll(log);

  WriteAll(tmp_ / "served" / "index.html", CountingPage("served"));
  Serve(tmp_ / "served", port, tmp_ / "server.log");
  const std::string first =
      WaitCaption([](const std::string& c) { return Loads(c, "served") > 0; });
  EXPECT_TRUE(std::regex_match(first, std::regex("served 1 hello [0-9.]+"))) << first << "\n"
                                                                             << ReadAll(log);
  EXPECT_TRUE(Has(ReadAll(log), "the development server answers; loading " + url)) << ReadAll(log);
  EXPECT_EQ(PressForReload("F5", "served", 1), 2);
  EXPECT_EQ(PressForReload("ctrl+r", "served", 2), 3);
}

// F5 and ctrl+R reload the application's page under run as well.
TEST_F(DevLoop, KeysReloadThePageUnderRun) {
  const fs::path project = Project("keys-app", "", {{"index.html", CountingPage("keys")}});
  const fs::path log = tmp_ / "run.log";
  Start({kKestrune, "run", project.string()}, log);
  EXPECT_EQ(Loads(WaitCaption([](const std::string& c) { return Loads(c, "keys") > 0; }), "keys"),
            1)
      << ReadAll(log);
  EXPECT_EQ(PressForReload("F5", "keys", 1), 2);
  EXPECT_EQ(PressForReload("ctrl+r", "keys", 2), 3);
}

// init's templates, and init in a project of its own: which files it writes, and where
// kru.ini's DirName points.
TEST_F(DevLoop, InitTemplatesAndExistingProjects) {
  const struct {
    std::string Name;
    std::vector<std::string> Args;
    std::map<std::string, std::string> Before;  // files already there
    std::vector<std::string> Written;
    std::string DirName;
  } cases[] = {
      {"plain",
       {},
       {},
       {"kru.ini", "app/index.html", "app/main.js", "app/style.css", "kru.d.ts", "jsconfig.json"},
       "app"},
      {"vite-ts",
       {"--template", "vite-ts"},
       {},
       {"kru.ini", "package.json", "index.html", "src/main.ts", "src/style.css", "tsconfig.json",
        "vite.config.ts", "scripts/kestrune-dev.mjs", ".gitignore", "kru.d.ts"},
       "dist"},
      {"create-vite",
       {},
       {{"package.json", "{\"name\": \"mine\"}"}, {"src/main.ts", "export {};"}},
       {"kru.ini", "src/kru.d.ts"},
       "dist"},
      {"npm-no-src", {}, {{"package.json", "{}"}}, {"kru.ini", "kru.d.ts"}, "dist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path dir = tmp_ / c.Name;
    for (const auto& [file, text] : c.Before) WriteAll(dir / file, text);
    std::string line = Quote(kKestrune) + " init " + Quote(dir.string());
    for (const auto& a : c.Args) line += " " + Quote(a);
    const TRunResult init = Shell(line);
    ASSERT_EQ(init.ExitCode, 0) << init.Output;
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.is_regular_file()) found.push_back(fs::relative(entry.path(), dir).string());
    std::vector<std::string> wanted = c.Written;
    for (const auto& [file, text] : c.Before) {
      wanted.push_back(file);
      EXPECT_EQ(ReadAll(dir / file), text) << file;
    }
    std::sort(found.begin(), found.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(found, wanted);
    EXPECT_TRUE(Has(ReadAll(dir / "kru.ini"), "\nDirName=" + c.DirName + "\n"));
    EXPECT_TRUE(Has(ReadAll(dir / "kru.ini"), "\nName=" + c.Name + "\n"));
  }
  EXPECT_TRUE(Has(ReadAll(tmp_ / "vite-ts" / "tsconfig.json"), "\"kru.d.ts\""));
  EXPECT_TRUE(Has(ReadAll(tmp_ / "vite-ts" / "package.json"),
                  "\"dev\": \"node scripts/kestrune-dev.mjs\""));
  const TRunResult unknown =
      Shell(Quote(kKestrune) + " init " + Quote((tmp_ / "other").string()) + " --template vue");
  EXPECT_NE(unknown.ExitCode, 0);
  EXPECT_TRUE(Has(unknown.Output, "the templates are plain and vite-ts")) << unknown.Output;
  EXPECT_FALSE(fs::exists(tmp_ / "other"));
}

// The vite-ts template as its user meets it, where npm's registry answers: npm install,
// the build and pack give an application that shows its page, and npm run dev opens the
// window on Vite's development server.
TEST_F(DevLoop, ViteTsTemplateBuildsPacksAndRunsDev) {
  if (Shell("command -v npm && command -v node").ExitCode != 0)
    GTEST_SKIP() << "npm is not installed; the template's files are tested on their own";
  if (Shell("timeout 10 npm view vite version --no-update-notifier").ExitCode != 0)
    GTEST_SKIP()
        << "the npm registry does not answer; the template's files are tested on their own";
  const fs::path project = tmp_ / "notes";
  ASSERT_EQ(
      Shell(Quote(kKestrune) + " init " + Quote(project.string()) + " --template vite-ts").ExitCode,
      0);
  // The page says where it comes from and what kru answers.
  AppendAll(
      project / "src" / "main.ts",
      "kru.hello().then((v) => { document.title = 'notes ' + location.protocol + ' ' + v; });\n");
  const TRunResult build =
      Shell("cd " + Quote(project.string()) +
            " && timeout 150 npm install --no-audit --no-fund --no-update-notifier"
            " && npx tsc && npx vite build");
  if (build.ExitCode != 0 && Has(build.Output, "EBADENGINE"))
    GTEST_SKIP() << "this Node.js is too old for the template's Vite:\n" << build.Output;
  ASSERT_EQ(build.ExitCode, 0) << build.Output;
  const fs::path exe = Pack(project);
  Start({exe.string()}, tmp_ / "packed.log");
  const std::regex packed("notes kru-app: [0-9.]+");
  EXPECT_TRUE(std::regex_match(
      WaitCaption([&](const std::string& c) { return std::regex_match(c, packed); }), packed))
      << ReadAll(tmp_ / "packed.log");
  processes_.clear();
  ASSERT_TRUE(WaitNoWindow(".*notes.*", 0, 20));

  const fs::path log = tmp_ / "dev.log";
  const int port = FreePort();
  Start({"sh", "-c", "cd " + Quote(project.string()) + " && exec npm run dev"}, log,
        {{"KESTRUNE", kKestrune}, {"PORT", std::to_string(port)}});
  const std::regex dev("notes http: [0-9.]+");
  EXPECT_TRUE(std::regex_match(
      WaitCaption([&](const std::string& c) { return std::regex_match(c, dev); }, 90), dev))
      << ReadAll(log);
  EXPECT_TRUE(Has(ReadAll(log), "granted to http://127.0.0.1:" + std::to_string(port)))
      << ReadAll(log);
}

// --url loads a development server's page, whose kru calls work, and says so.
TEST_F(DevLoop, UrlGrantsTheBridgeToTheDevelopmentServer) {
  const std::string origin = StartServer("");
  const fs::path project = Project("url-app", "", {{"index.html", "<title>packed page</title>"}});
  const fs::path log = tmp_ / "run.log";
  Start({kKestrune, "run", project.string(), "--url", origin + "/index.html"}, log);
  EXPECT_TRUE(
      Has(WaitCaption([](const std::string& c) { return Has(c, "server "); }), "server hello "))
      << ReadAll(log);
  EXPECT_TRUE(Has(ReadAll(log), "granted to " + origin + " for this run only")) << ReadAll(log);
}

// Another user listening on the port (a server squatting it before the developer's) gets
// the page loaded but no bridge, and the terminal says why.
TEST_F(DevLoop, UrlOfAServerOfAnotherUserGetsNoBridge) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to listen as the user nobody";
  const std::string origin = StartServer("nobody");
  const std::string port = origin.substr(origin.rfind(':') + 1);
  const fs::path project = Project("url-app", "", {{"index.html", "<title>packed page</title>"}});
  const fs::path log = tmp_ / "run.log";
  Start({kKestrune, "run", project.string(), "--url", origin + "/index.html"}, log);
  EXPECT_EQ(WaitCaption([](const std::string& c) { return Has(c, "server "); }),
            "server refused kru is not available to this page")
      << ReadAll(log);
  EXPECT_TRUE(Has(ReadAll(log), "kestrune run: refused the bridge (window.kru) to " + origin +
                                    ": port " + port + " is held by another user (uid " +
                                    std::to_string(getpwnam("nobody")->pw_uid) + ")"))
      << ReadAll(log);
}

// A server elsewhere cannot be checked: no bridge without --trust-remote, and the run says so.
TEST_F(DevLoop, UrlOfAnotherComputerNeedsTrustRemote) {
  const fs::path project = Project("url-app", "", {{"index.html", "<title>packed page</title>"}});
  const fs::path log = tmp_ / "run.log";
  Start({kKestrune, "run", project.string(), "--url", "http://192.0.2.1:9/"}, log);
  EXPECT_TRUE(WaitLog(log, "is not granted to http://192.0.2.1:9: it is not on this computer"))
      << ReadAll(log);
}

// KRU_DEBUG=1 on a packed application: the console goes to standard error and F12 opens
// the inspector in a window of its own.
TEST_F(DevLoop, DebugSwitchOpensTheInspectorWithF12) {
  const fs::path exe = Pack(Project(
      "debug-app", "",
      {{"index.html", "<title>debug ready</title><script>console.warn('debug line');</script>"}}));
  const fs::path log = tmp_ / "app.log";
  TProcess& app = Start({exe.string()}, log, {{"KRU_DEBUG", "1"}});
  ASSERT_EQ(WaitCaption("debug ready"), "debug ready") << ReadAll(log);
  EXPECT_TRUE(WaitLog(log, "console.warn file:///index.html:1: debug line")) << ReadAll(log);
  const std::string window = WaitWindow("debug ready");
  ASSERT_FALSE(window.empty());
  const std::size_t before = FindWindows(".*", 0).size();
  EXPECT_TRUE(WaitUntil(
      [&] {
        Focus(window);
        Capture({"xdotool", "mousemove", "--window", window, "40", "40", "click", "1"});
        Capture({"xdotool", "key", "F12"});
        return WaitUntil([&] { return FindWindows(".*", 0).size() > before; }, 10);
      },
      40))
      << "no inspector window appeared";
  EXPECT_TRUE(app.Running());
}

// A frame that is not the application's gets an immediate failure from kru, and nothing
// runs for it.
TEST_F(DevLoop, CallFromAFrameThatIsNotTheApplicationsFailsAtOnce) {
  const std::string frame =
      "<script>var t = setTimeout(function () { parent.postMessage('pending', '*'); }, 5000);"
      "kru.window.setTitle({title: 'pwned'}).then(function () { clearTimeout(t); "
      "parent.postMessage('resolved', '*'); },"
      " function (e) { clearTimeout(t); parent.postMessage('rejected ' + e, '*'); });</script>";
  std::string escaped;
  for (const char c : frame) escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
  const fs::path exe =
      Pack(Project("frame-app", "",
                   {{"index.html",
                     "<title>frame waiting</title><script>window.addEventListener('message', "
                     "function (e) { document.title = 'frame ' + e.data; });</script>"
                     "<iframe sandbox=\"allow-scripts\" srcdoc=\"" +
                         escaped + "\"></iframe>"}}));
  Start({exe.string()}, tmp_ / "app.log");
  EXPECT_EQ(
      WaitCaption([](const std::string& c) { return c != "frame waiting" && Has(c, "frame "); }),
      "frame rejected kru is not available to this page");
}

// A Vite + React application, built by Vite from its lock file and committed built: with
// App/HistoryFallback=1 it starts at its root, calls kru, and a reload on a routed path shows
// that route; without it, a missing page shows a plain "not found" page.
TEST_F(DevLoop, HistoryApiRoutesSurviveAReload) {
  const struct {
    std::string Fallback, Settled;
  } cases[] = {{"1", kRoutedCaption}, {"0", "Not found"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("HistoryFallback=" + c.Fallback);
    CaptionAfterRoutes(KRU_VITE_FIXTURE_DIR, c.Fallback, c.Settled);
  }
}

// The same application built afresh from its package-lock.json by npm, where npm and the
// registry are at hand.
TEST_F(DevLoop, RebuiltFromTheLockFileRoutesTheSame) {
  if (Shell("command -v npm && command -v node").ExitCode != 0)
    GTEST_SKIP() << "npm is not installed; the committed build is tested on its own";
  if (Shell("timeout 5 npm ping --no-update-notifier").ExitCode != 0)
    GTEST_SKIP() << "the npm registry does not answer; the committed build is tested on its own";
  const fs::path fixture = KRU_VITE_FIXTURE_DIR;
  const fs::path source = tmp_ / "vite-react";
  fs::create_directories(source);
  for (const char* file : {"package.json", "package-lock.json", "tsconfig.json", "vite.config.ts",
                           "index.html", "kru.ini", "src"})
    fs::copy(fixture / file, source / file, fs::copy_options::recursive);
  const TRunResult build =
      Shell("cd " + Quote(source.string()) +
            " && timeout 100 npm ci --engine-strict --no-audit --no-fund --no-update-notifier"
            " && npm run build");
  if (build.ExitCode != 0 && Has(build.Output, "EBADENGINE"))
    GTEST_SKIP() << "this Node.js is too old for the fixture's Vite:\n" << build.Output;
  ASSERT_EQ(build.ExitCode, 0) << build.Output;
  ASSERT_TRUE(fs::is_regular_file(source / "dist" / "index.html")) << build.Output;
  CaptionAfterRoutes(source, "1", kRoutedCaption);
}

}  // namespace
}  // namespace kru
