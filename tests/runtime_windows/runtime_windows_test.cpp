// Windows, navigation and downloads as a person meets them: a fixture application packed
// around the real runtime and engine, started in a real window beside a loopback server
// that plays the outside web. The application's page (app/app.js) refuses to close, beats
// a heartbeat to the server and may embed one of the server's pages.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "support/files.h"
#include "support/packed_app.h"
#include "support/windows.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace test;

constexpr char kAppName[] = "Windows Test";
// The runtime's wait for a page to show it got the close query, in seconds, and a margin.
constexpr double kCloseAnswerWait = 5 + 4;

// Every process below `root`, as /proc shows their parents.
std::vector<pid_t> Descendants(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parents;  // pid, parent
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadAll(entry.path() / "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    parents.emplace_back(std::stoi(name), parent);
  }
  std::vector<pid_t> out = {root};
  for (std::size_t i = 0; i < out.size(); ++i)
    for (const auto& [pid, parent] : parents)
      if (parent == out[i]) out.push_back(pid);
  out.erase(out.begin());
  return out;
}

class RuntimeWindows : public ::testing::Test {
 public:
  void SetUp() override {
    exe_ = dir_ / "WindowsApp";
    home_ = dir_ / "home";
    fs::create_directories(home_);
    server_ = std::make_unique<TLoopbackServer>();
    server_->SetAnswer("/outside.html", {"text/html", Page("outside", "")});
    // The user's default browser only notes the addresses it is given.
    const fs::path browser = dir_ / "bin" / "fake-browser";
    WriteExecutable(browser, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " +
                                 Quote((dir_ / "browser.txt").string()) + "\n");
    WriteAll(home_ / "data" / "applications" / "fake-browser.desktop",
             "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" + browser.string() +
                 " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    WriteAll(home_ / "config" / "mimeapps.list",
             "[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\n"
             "x-scheme-handler/https=fake-browser.desktop\n");
  }

  // The addresses the user's browser was asked to open.
  std::string BrowserOpened() { return ReadAll(dir_ / "browser.txt"); }

  void TearDown() override {
    app_.reset();
    server_.reset();
  }

  // A page of the server that reports `name` once it runs, with more body.
  std::string Page(const std::string& name, const std::string& body) {
    return "<!doctype html><html><body>" + body + "<script>fetch(" +
           json(server_->Origin() + "/report/" + name).dump() +
           ",{method:'POST',mode:'no-cors',body:'{}'});</script></body></html>";
  }

  // Packs the fixture with `ini` lines added to [App] and `config` added to its config.js
  // (KRU_LINK: the URL its link goes to; KRU_DOWNLOAD: the link saves "x" under this name
  // instead; KRU_FRAME: a page of the server it embeds;
  // KRU_OPEN_LOOP: how many windows it opens at once). Starts it and waits for its page.
  void PackAndStart(const std::string& ini = "", const std::string& config = "") {
    const TRunResult packed =
        PackApp({std::string("[App]\r\nID=kru.test.windows\r\nName=") + kAppName +
                     "\r\nDirName=site\r\n" + ini,
                 KRU_FIXTURE_APP_DIR,
                 {{"site/config.js",
                   "window.KRU_SERVER = " + json(server_->Origin()).dump() + ";\n" + config}}},
                exe_);
    ASSERT_EQ(packed.ExitCode, 0) << packed.Output;
    const std::size_t ready = Count("app-ready");
    app_ = StartApp(exe_, HomeEnvironment(home_));
    window_ = WaitWindow(kAppName, app_->Pid(), 60);
    ASSERT_FALSE(window_.empty()) << "no window";
    ASSERT_TRUE(WaitUntil([&] { return Count("app-ready") > ready; }, 120))
        << "the page did not run";
  }

  std::vector<json> Reports(const std::string& name) {
    std::vector<json> out;
    for (const auto& r : server_->Requests())
      if (r.Method == "POST" && r.Path == "/report/" + name)
        out.push_back(json::parse(r.Body, nullptr, false));
    return out;
  }
  std::size_t Count(const std::string& name) { return Reports(name).size(); }

  bool Requested(const std::string& path) {
    for (const auto& r : server_->Requests())
      if (r.Method == "GET" && r.Path == path) return true;
    return false;
  }

  // Clicks at (x, y) of the window, again while `until` does not hold: under load the
  // window manager may still be mapping the window when the first click comes.
  bool ClickUntil(int x, int y, const std::function<bool()>& until) {
    for (int i = 0; i < 12; ++i) {
      Capture({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y),
               "click", "1"});
      if (WaitUntil(until, 5)) return true;
    }
    return false;
  }

  // Alt+F4 to the window manager, which closes the window that holds the keyboard focus.
  void CloseBox() {
    WaitUntil(
        [&] {
          Focus(window_);
          return HasKeyboardFocus(window_);
        },
        15);
    Keys(window_, {"alt+F4"});
  }

  // A person presses Alt+F4 again when a press under load did not reach the window manager;
  // an application page is asked each time.
  bool CloseBoxUntil(const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      CloseBox();
      if (WaitUntil(done, 15)) return true;
    }
    return false;
  }

  // The application's page is still the top document: `count` more heartbeats from it.
  bool AppAliveFor(int count) {
    const auto before = Count("alive");
    if (!WaitUntil([&] { return Count("alive") >= before + count; }, 30)) return false;
    const json last = Reports("alive").back();
    return last.value("href", "").rfind("kru-app://app/", 0) == 0;
  }

  TTempDir dir_{"kru-runtime-windows"};
  fs::path exe_, home_;
  std::unique_ptr<TLoopbackServer> server_;
  std::unique_ptr<TProcess> app_;
  std::string window_;
};

// The application's page is asked and decides: it refuses, and the window stays open
// however long it waits.
TEST_F(RuntimeWindows, AnApplicationPageThatRefusesKeepsTheWindowOpen) {
  PackAndStart();
  ASSERT_TRUE(CloseBoxUntil([&] { return Count("asked") >= 1; })) << "the page was not asked";
  EXPECT_FALSE(WaitUntil([&] { return !app_->Running(); }, kCloseAnswerWait));
  EXPECT_TRUE(AppAliveFor(4));
}

// When nothing the application wrote can answer, the close box closes the window.
TEST_F(RuntimeWindows, TheWindowClosesWhenNoApplicationPageCanAnswer) {
  struct TCase {
    const char* Name;
    std::function<void(RuntimeWindows&)> LeaveThePage;
  };
  const TCase cases[] = {
      {"an ordinary link to an outside page",
       [](RuntimeWindows& t) {
         ASSERT_TRUE(t.ClickUntil(40, 20, [&] { return t.Count("outside") > 0; }))
             << "the outside page did not load";
       }},
      {"the web process killed",
       [](RuntimeWindows& t) {
         int killed = 0;
         for (const pid_t pid : Descendants(t.app_->Pid())) {
           if (ReadAll("/proc/" + std::to_string(pid) + "/cmdline").find("WebKitWebProcess") ==
               std::string::npos)
             continue;
           ::kill(pid, SIGKILL);
           ++killed;
         }
         ASSERT_GT(killed, 0) << "no web process";
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The window may follow links away from the application.
    PackAndStart("AllowNavigateAway=1\r\n");
    c.LeaveThePage(*this);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(CloseBoxUntil([&] { return !app_->Running(); })) << "the window stayed open";
    EXPECT_EQ(app_->WaitExit(5), 0);
    app_.reset();
  }
}

// A click on the application's own link to an outside page opens it in the user's browser, as a
// link with a target does, and the application stays; the application may still move the
// window there itself with kru.app.navigate.
TEST_F(RuntimeWindows, AnOutsideLinkOpensInTheBrowserAndTheApplicationStays) {
  const struct {
    const char* name;
    const char* config;
    bool inBrowser;
  } rows[] = {
      {"a plain link", "", true},
      {"the link's click calling kru.app.navigate",
       "window.addEventListener('click', function (e) {"
       " if (e.target.id !== 'out') return;"
       " e.preventDefault(); kru.app.navigate({ url: e.target.href }); }, true);",
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(dir_ / "browser.txt");
    const std::size_t before = Count("outside");
    PackAndStart("", row.config);
    const std::string outside = server_->Origin() + "/outside.html";
    EXPECT_TRUE(ClickUntil(40, 20, [&] {
      return BrowserOpened().find(outside) != std::string::npos || Count("outside") > before;
    })) << "the click went nowhere";
    if (row.inBrowser) {
      EXPECT_EQ(BrowserOpened(), outside + "\n");
      EXPECT_TRUE(AppAliveFor(8)) << "the application's page was replaced";
      EXPECT_EQ(Count("outside"), before) << "the outside page replaced the application";
    } else {
      EXPECT_EQ(BrowserOpened(), "");
    }
    app_.reset();
  }
}

// A click in an embedded page of another site never replaces the application: its link to
// the top window opens in the user's browser, and the application's page stays.
TEST_F(RuntimeWindows, AForeignFrameNeverMovesTheTopWindow) {
  server_->SetAnswer("/phish.html", {"text/html", Page("phish", "")});
  server_->SetAnswer(
      "/framed.html",
      {"text/html",
       Page("framed", "<style>html,body{margin:0;height:100%}</style><a target=\"_top\" href=\"" +
                          server_->Origin() +
                          "/phish.html\" style=\"display:block;height:100%;background:#fcc\">"
                          "sign in again</a>")});
  PackAndStart("", "window.KRU_FRAME = 'framed.html';");
  ASSERT_TRUE(WaitUntil([&] { return Count("framed") > 0; }, 60)) << "the frame did not load";
  const std::string phish = server_->Origin() + "/phish.html";
  EXPECT_TRUE(ClickUntil(100, 250, [&] {
    return BrowserOpened().find(phish) != std::string::npos || Count("phish") > 0;
  })) << "the click went nowhere";
  EXPECT_EQ(BrowserOpened(), phish + "\n");
  EXPECT_TRUE(AppAliveFor(8)) << "the application's page was replaced";
  EXPECT_EQ(Count("phish"), 0u) << "the remote page replaced the application";
}

// Files anywhere under the home folder whose name is one of `names`.
std::vector<std::string> FilesNamed(const fs::path& home, const std::vector<std::string>& names) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(home, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    for (const auto& name : names)
      if (it->path().filename() == name) found.push_back(it->path().string());
  }
  return found;
}

// A page of another site never saves a file, with a click inside it or without; the
// application's own link saves where App/Downloads says, never into the home folder.
TEST_F(RuntimeWindows, DownloadsNeedTheUsersClickOutsideForeignFrames) {
  const std::vector<std::string> names = {"evil.desktop", "bash_profile", "clicked.desktop",
                                          "report.txt"};
  server_->SetAnswer("/payload", {"application/octet-stream", "x"});
  // Starts downloads under names of its choosing as soon as it loads, and offers one more
  // to a click.
  const std::string report = json(server_->Origin() + "/report/").dump();
  server_->SetAnswer(
      "/dropper.html",
      {"text/html",
       "<!doctype html><html><body style=\"margin:0;height:100%\">"
       "<a id=\"a\" href=\"/payload\" download=\"evil.desktop\"></a>"
       "<a id=\"b\" href=\"/payload\" download=\"bash_profile\"></a>"
       "<a href=\"/payload\" download=\"clicked.desktop\" "
       "style=\"display:block;height:300px;background:#fcc\">free prize</a><script>"
       "var send=function(n){fetch(" +
           report +
           "+n,{method:'POST',mode:'no-cors',body:'{}'});};"
           "document.getElementById('a').click();document.getElementById('b').click();"
           "setTimeout(function(){send('dropped');},500);"
           "addEventListener('click',function(e){if(e.isTrusted)send('frame-clicked');});"
           "</script></body></html>"});
  // Where the desktop keeps downloads.
  WriteAll(home_ / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
  fs::create_directories(home_ / "Fetched");

  PackAndStart("Downloads=folder\r\n",
               "window.KRU_FRAME = 'dropper.html'; window.KRU_DOWNLOAD = 'report.txt';");
  ASSERT_TRUE(WaitUntil([&] { return Count("dropped") > 0; }, 60)) << "no drive-by";
  EXPECT_TRUE(ClickUntil(100, 250, [&] { return Count("frame-clicked") > 0; }))
      << "the click did not reach the frame";
  EXPECT_TRUE(AppAliveFor(12));
  EXPECT_EQ(FilesNamed(home_, names), std::vector<std::string>{}) << "a foreign frame saved a file";

  // The application's own link, clicked: into the downloads folder, under its name.
  EXPECT_TRUE(ClickUntil(40, 20, [&] { return ReadAll(home_ / "Fetched" / "report.txt") == "x"; }))
      << "the application's download was not saved";
  EXPECT_EQ(FilesNamed(home_, {"report.txt"}),
            std::vector<std::string>{(home_ / "Fetched" / "report.txt").string()});
}

// By default a download is saved only where they choose in a dialog
// titled with the application's name.
TEST_F(RuntimeWindows, ADownloadAsksWhereToSaveIt) {
  PackAndStart("", "window.KRU_DOWNLOAD = 'report.txt';");
  EXPECT_TRUE(ClickUntil(40, 20, [&] { return FindWindows(kAppName, app_->Pid()).size() >= 2; }))
      << "no save dialog";
  // Cancelled: nothing is saved.
  for (const auto& w : FindWindows(kAppName, app_->Pid()))
    if (w != window_) Keys(w, {"Escape"});
  EXPECT_TRUE(WaitUntil([&] { return FindWindows(kAppName, app_->Pid()).size() == 1; }, 30));
  EXPECT_TRUE(AppAliveFor(4));
  EXPECT_EQ(FilesNamed(home_, {"report.txt"}), std::vector<std::string>{});
}

// A page opening windows in a loop starts no more runtimes than App/MaxWindows allows.
TEST_F(RuntimeWindows, WindowOpenLoopsStopAtTheLimit) {
  PackAndStart("MaxWindows=3\r\n", "window.KRU_OPEN_LOOP = 30;");
  EXPECT_TRUE(WaitUntil([&] { return Count("child") >= 3; }, 120)) << Count("child");
  EXPECT_TRUE(AppAliveFor(12));
  EXPECT_EQ(Count("child"), 3u);
  const std::string runtimes =
      Capture({"pgrep", "-g", std::to_string(app_->Pid()), "-x", exe_.filename().string()});
  EXPECT_EQ(std::count(runtimes.begin(), runtimes.end(), '\n'), 4) << runtimes;
}

}  // namespace
}  // namespace kru
