// The browser form in a real window with the real engine: a packaged fixture
// application is served from its archive and checks itself in the page; the
// page reports through its title, which the window's caption follows. Runs
// under tests/support/with_display.sh.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "shared/archive/zip_writer.h"
#include "support/png.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

fs::path gRoot;
// Set by main to paths beside this test binary; HostCommand passes both to every host run.
std::string gHost;    // the host program
std::string gLoader;  // the engine's loader library

// Entry page of the fixture. The stylesheet name holds a space and the second image is
// percent-encoded, so both only load if requests are decoded to the entry names written in
// SetUpTestSuite. The fixed link at the top-left is what BlankTargetLinkToAppPageStartsANewProcess
// clicks.
const char* kIndexHtml = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>loading</title>
<link rel="stylesheet" href="css/site main.css">
<script src="js/classic.js"></script>
<script type="module" src="js/main.mjs"></script>
</head><body>
<a id="blank" href="other.html" target="_blank">open other</a>
<h1 id="h">Fixture</h1>
<img id="pixel" src="img/pixel.png"><img id="accented" src="img/caf%C3%A9%20%231.png">
</body></html>)";

// The colour rgb(1, 2, 3) is what main.mjs compares with getComputedStyle. The font URL climbs out
// of css/ to fonts/test.ttf. The #blank box is pinned at 0,0 with a size of 200x60, so a click at
// 40,20 lands on the link.
const char* kCss = R"(@font-face { font-family: KruFont; src: url("../fonts/test.ttf"); }
#h { color: rgb(1, 2, 3); font-family: KruFont; }
#blank { position: fixed; left: 0; top: 0; width: 200px; height: 60px; display: block;
         background: #eee; }
)";

const char* kClassicJs = "window.classicLoaded = true;\n";

const char* kUtilMjs = "export const answer = 'module-ok';\n";

// The page's logic is picked by ?phase=. Store and check split the localStorage test over two
// runs. Ready installs key, context-menu and drop listeners and reports the width. No phase runs
// every check. Each outcome ends up in document.title, which the host prints or shows as the
// caption. Failed checks are joined, e.g. 'DONE FAIL: css,json'.
const char* kMainMjs = R"(import { answer } from './util.mjs';
const failures = [];
const check = (ok, name) => { if (!ok) failures.push(name); };
const loaded = (img) => img.complete ? Promise.resolve() :
    new Promise((r) => { img.onload = r; img.onerror = r; });
async function run() {
  const phase = new URLSearchParams(location.search).get('phase') || 'all';
  if (phase === 'store') {
    localStorage.setItem('kru-kept', 'kept-value');
    return 'DONE PASS';
  }
  if (phase === 'check') {
    return localStorage.getItem('kru-kept') === 'kept-value' ? 'DONE PASS' : 'DONE FAIL: storage';
  }
  if (phase === 'ready') {
    document.addEventListener('keydown', (e) => {
      if (e.key === 'q') document.title = 'WIDTH ' + window.innerWidth;
      if (e.key === 'r') document.title = 'ZOOMED WIDTH ' + window.innerWidth;
    });
    document.addEventListener('contextmenu', () => { document.title = 'CONTEXT'; });
    document.addEventListener('drop', () => { document.title = 'DROPPED'; });
    return 'READY ' + window.innerWidth;
  }
  check(answer === 'module-ok', 'module');
  check(window.classicLoaded === true, 'classic-script');
  check(getComputedStyle(document.getElementById('h')).color === 'rgb(1, 2, 3)', 'css');
  for (const id of ['pixel', 'accented']) {
    const img = document.getElementById(id);
    await loaded(img);
    check(img.naturalWidth === 2, 'image-' + id);
  }
  try {
    await document.fonts.load('16px KruFont');
    check(document.fonts.check('16px KruFont'), 'font');
  } catch (e) { check(false, 'font'); }
  try {
    const info = await (await fetch('data/info.json')).json();
    check(info.answer === 42, 'json');
  } catch (e) { check(false, 'json'); }
  try {
    const { instance } = await WebAssembly.instantiateStreaming(fetch('wasm/add.wasm'));
    check(instance.exports.add(2, 3) === 5, 'wasm');
  } catch (e) { check(false, 'wasm ' + e); }
  try {
    check((await (await fetch('data/caf%C3%A9%20%231.txt')).text()) === 'accented', 'accented-fetch');
  } catch (e) { check(false, 'accented-fetch'); }
  try { check((await fetch('data/missing.json')).status === 404, 'missing-404'); }
  catch (e) { check(false, 'missing-404'); }
  try { check((await fetch('data/damaged.txt')).status === 500, 'damaged-500'); }
  catch (e) { check(false, 'damaged-500 ' + e); }
  try { check((await fetch('file:///proc/self/mem')).status === 500, 'unreadable-500'); }
  catch (e) { check(false, 'unreadable-500 ' + e); }
  check(document.documentElement.dataset.extra === 'yes', 'webview-js');
  check(typeof window.kru === 'object', 'client-library');
  return failures.length ? 'DONE FAIL: ' + failures.join(',') : 'DONE PASS';
}
run().then((t) => { document.title = t; }, (e) => { document.title = 'DONE FAIL: ' + e; });
)";

// (i32, i32) -> i32 "add".
const unsigned char kWasm[] = {0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x07, 0x01,
                               0x60, 0x02, 0x7f, 0x7f, 0x01, 0x7f, 0x03, 0x02, 0x01, 0x00, 0x07,
                               0x07, 0x01, 0x03, 0x61, 0x64, 0x64, 0x00, 0x00, 0x0a, 0x09, 0x01,
                               0x07, 0x00, 0x20, 0x00, 0x20, 0x01, 0x6a, 0x0b};

// Makes the entry's encryption header fail its check: the entry exists but
// cannot be extracted.
void DamageEntry(const fs::path& zipPath, const std::string& name) {
  // The whole file is read, one byte is changed and the file is written back in place, so its size
  // stays the same.
  std::fstream f(zipPath, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::string header = std::string("PK\x03\x04", 4);
  // Walks each local file header signature in turn; headers whose name differs are skipped.
  for (std::size_t at = bytes.find(header); at != std::string::npos;
       at = bytes.find(header, at + 4)) {
    // Little-endian 16-bit read, the byte order of ZIP header fields.
    auto u16 = [&](std::size_t o) {
      return static_cast<unsigned char>(bytes[o]) | static_cast<unsigned char>(bytes[o + 1]) << 8;
    };
    // In a local header the name length sits at offset 26 and the extra field length at 28; the
    // name itself starts at offset 30.
    const std::size_t nameLen = u16(at + 26), extraLen = u16(at + 28);
    if (bytes.compare(at + 30, nameLen, name) != 0) continue;
    // This is byte 11 past the name and extra field, inside the encryption header the function
    // comment speaks of.
    const std::size_t check = at + 30 + nameLen + extraLen + 11;
    // XOR with a nonzero value always changes the byte, whatever it held before.
    bytes[check] = static_cast<char>(bytes[check] ^ 0x5a);
    f.seekp(0);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return;
  }
  // Reached only when no local header carries the name; this records a fatal failure.
  FAIL() << "entry not found: " << name;
}

// Status stays -1 when popen could not start the command; otherwise it holds the wait status from
// pclose.
struct TRun {
  int Status = -1;
  std::string Output;
};

// Runs a command (through the shell, for `timeout` and environment prefixes) and
// returns its standard output.
TRun RunCommand(const std::string& command) {
  TRun run;
  // Only standard output is captured; callers redirect stderr where its text would get in the way.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  std::size_t n;
  // Reads until end of stream, so the call blocks until the command closes its output.
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    run.Output.append(buffer.data(), n);
  run.Status = ::pclose(pipe);
  return run;
}

using kru::test::Quote;

// Every host run is bounded by timeout 90 and uses the suite's archive. `extra` is appended
// unquoted, so callers quote any values inside it.
std::string HostCommand(const std::string& start, const std::string& extra = "") {
  return "timeout 90 " + Quote(gHost) + " --loader " + Quote(gLoader) + " --zip " +
         Quote((gRoot / "app.kru.zip").string()) + " --start " + Quote(start) + " " + extra;
}

// A host that keeps running, for tests that drive the window with keys and clicks.
class TLiveHost {
 public:
  // Each host gets its own xid file from counter_. Removing it first means WaitForTitle never
  // reads a window id left by an earlier run.
  explicit TLiveHost(const std::string& start, const std::string& extra = "") {
    xidFile_ = gRoot / ("xid-" + std::to_string(counter_++));
    fs::remove(xidFile_);
    const std::string command =
        HostCommand(start, extra + " --xid-file " + Quote(xidFile_.string()));
    // The child becomes a process-group leader, then the shell execs timeout in its place. So pid_
    // is the process whose group holds the host. A failed exec exits with 127.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // Signals the whole group, then the leader itself, and reaps it. A failed fork leaves pid_ at
  // -1, and then nothing is signalled.
  ~TLiveHost() {
    if (pid_ > 0) {
      ::kill(-pid_, SIGTERM);
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Polls the window's caption until it starts with `prefix`.
  std::string WaitForTitle(const std::string& prefix, int seconds = 60) {
    // On timeout this returns the last caption seen, or an empty string if no window id appeared.
    // Callers therefore assert on the prefix and print what came.
    std::string title;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      // The window id is read lazily, because the host writes it only after its window is shown.
      if (xid_.empty()) {
        std::ifstream in(xidFile_);
        std::getline(in, xid_);
      }
      if (!xid_.empty()) {
        title = RunCommand("xdotool getwindowname " + xid_ + " 2>/dev/null").Output;
        while (!title.empty() && (title.back() == '\n')) title.pop_back();
        // rfind at position 0 is a starts-with test.
        if (title.rfind(prefix, 0) == 0) return title;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return title;
  }
  const std::string& Xid() const { return xid_; }
  // windowactivate may fail under some window managers; its output is dropped and windowfocus runs
  // regardless.
  void Focus() {
    RunCommand("xdotool windowactivate --sync " + xid_ +
               " >/dev/null 2>&1; xdotool windowfocus --sync " + xid_);
  }
  // --clearmodifiers releases any held modifiers first. `keys` may hold several key names
  // separated by spaces.
  void Key(const std::string& keys) { RunCommand("xdotool key --clearmodifiers " + keys); }

 private:
  static inline int counter_ = 0;
  pid_t pid_ = -1;
  fs::path xidFile_;
  std::string xid_;
};

class BrowserDisplayTest : public ::testing::Test {
 protected:
  // Builds the fixture archive once for the suite. Password 'pw' and folder 'app/' match
  // browser_host's defaults, so HostCommand need not pass them.
  static void SetUpTestSuite() {
    gRoot = fs::temp_directory_path() / ("kru-browser-display-" + std::to_string(::getpid()));
    fs::remove_all(gRoot);
    fs::create_directories(gRoot);
    const fs::path zipPath = gRoot / "app.kru.zip";
    {
      kru::TZipWriter writer(zipPath, "pw");
      // A 2x2 image, matching the naturalWidth === 2 check in main.mjs.
      const std::string png = kru::test::PngBytes(2, 2, 0x336699);
      writer.AddBytes("app/index.html", kIndexHtml);
      writer.AddBytes("app/other.html", "<title>other</title>");
      writer.AddBytes("app/css/site main.css", kCss);
      writer.AddBytes("app/js/classic.js", kClassicJs);
      writer.AddBytes("app/js/util.mjs", kUtilMjs);
      writer.AddBytes("app/js/main.mjs", kMainMjs);
      writer.AddBytes("app/img/pixel.png", png);
      // Raw UTF-8 names with a space and '#'. The page asks for them percent-encoded, so they only
      // load if the request path is decoded.
      writer.AddBytes("app/img/caf\xC3\xA9 #1.png", png);
      writer.AddBytes("app/data/info.json", R"({"answer": 42})");
      writer.AddBytes("app/data/caf\xC3\xA9 #1.txt", "accented");
      writer.AddBytes("app/data/damaged.txt", "this entry gets damaged");
      writer.AddBytes("app/wasm/add.wasm",
                      std::string_view(reinterpret_cast<const char*>(kWasm), sizeof kWasm));
      // Taken from the system fonts, so the suite needs that file to be present.
      writer.AddFile("app/fonts/test.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
      writer.Finish();
    }
    // Runs after the writer's scope has closed, so the archive is complete on disk; the page then
    // expects status 500 for this entry.
    DamageEntry(zipPath, "app/data/damaged.txt");
    // The program started for new windows records its arguments.
    const fs::path recorder = gRoot / "record-args.sh";
    // The script writes its argument count and first two arguments to a temporary file, then
    // renames it, so the polling test never reads a half-written file.
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$2\" > \""
                            << (gRoot / "args.txt").string() << ".tmp\"\nmv \""
                            << (gRoot / "args.txt").string() << ".tmp\" \""
                            << (gRoot / "args.txt").string() << "\"\n";
    // owner_all includes execute permission, so the host can start the script.
    fs::permissions(recorder, fs::perms::owner_all);
  }
  static void TearDownTestSuite() { fs::remove_all(gRoot); }
};

TEST_F(BrowserDisplayTest, FixtureApplicationRendersWithEveryKindOfFile) {
  // Each test gets its own engine data folder through this variable, so storage from one test
  // cannot reach another.
  const std::string env =
      "WEBVIEW2_USER_DATA_FOLDER=" + Quote((gRoot / "data-render").string()) + " ";
  const TRun run =
      RunCommand(env + HostCommand("file:///index.html",
                                   "--exit-on-title DONE --webview-js " +
                                       Quote("document.documentElement.dataset.extra='yes';")));
  // --exit-on-title makes the host print the first title starting with DONE and then quit. A
  // failing page prints its list of failed checks instead.
  EXPECT_EQ(run.Output, "DONE PASS\n");
}

TEST_F(BrowserDisplayTest, LocalStorageSurvivesARestart) {
  const std::string env =
      "WEBVIEW2_USER_DATA_FOLDER=" + Quote((gRoot / "data-storage").string()) + " ";
  // Both runs share data-storage: the first writes localStorage and exits, and the second, a new
  // process, must read the same value back.
  EXPECT_EQ(RunCommand(env + HostCommand("file:///index.html?phase=store", "--exit-on-title DONE"))
                .Output,
            "DONE PASS\n");
  EXPECT_EQ(RunCommand(env + HostCommand("file:///index.html?phase=check", "--exit-on-title DONE"))
                .Output,
            "DONE PASS\n");
}

TEST_F(BrowserDisplayTest, BlankTargetLinkToAppPageStartsANewProcess) {
  // Removed so the poll below can only see a file written for this host.
  fs::remove(gRoot / "args.txt");
  TLiveHost host("file:///index.html?phase=ready", "--app-id my.app --new-window-program " +
                                                       Quote((gRoot / "record-args.sh").string()));
  // In the ready phase the page reports READY and its width once its listeners are in place.
  ASSERT_EQ(host.WaitForTitle("READY").rfind("READY", 0), 0u);
  // Under load the window manager may still be mapping the window when the first click
  // comes, so a click that started nothing is repeated.
  std::string args;
  // Up to 300 polls of 100 ms, about 30 s. A click is sent on every 30th poll, about every 3 s, at
  // 40,20, which is inside the fixed link.
  for (int i = 0; i < 300 && args.empty(); ++i) {
    if (i % 30 == 0) RunCommand("xdotool mousemove --window " + host.Xid() + " 40 20 click 1");
    std::ifstream in(gRoot / "args.txt");
    args.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (args.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The recorder writes $#, then $1 and $2: two arguments, the id given by --app-id and the URL
  // the link resolves to.
  EXPECT_EQ(args, "2\nmy.app\nfile:///other.html\n");
}

TEST_F(BrowserDisplayTest, ZoomKeysFollowTheSetting) {
  // Each setting value gets a fresh host.
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "zoom allowed" : "zoom not allowed");
    TLiveHost host("file:///index.html?phase=ready", allowed ? "--allow-zoom" : "");
    const std::string ready = host.WaitForTitle("READY");
    ASSERT_EQ(ready.rfind("READY ", 0), 0u) << ready;
    host.Focus();
    // The click goes to the middle of the host's default 800x600 window.
    RunCommand("xdotool mousemove --window " + host.Xid() + " 400 300 click 1");
    // The width is read once the page has had a click: at load, under load, the view may not
    // have its size yet.
    host.Key("q");
    const std::string before = host.WaitForTitle("WIDTH");
    ASSERT_EQ(before.rfind("WIDTH", 0), 0u) << before;
    // Two zoom-in presses, then 'r' reports the width again.
    host.Key("ctrl+equal ctrl+equal r");
    std::string after = host.WaitForTitle("ZOOMED ");
    ASSERT_EQ(after.rfind("ZOOMED ", 0), 0u) << after;
    // Drops 'ZOOMED ' (7 characters), leaving 'WIDTH n' to compare with the earlier title. The
    // inner width in CSS pixels changes only when the zoom took effect.
    after = after.substr(7);
    if (allowed) {
      EXPECT_NE(after, before);
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(BrowserDisplayTest, ContextMenuFollowsTheSetting) {
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "context menu allowed" : "context menu not allowed");
    TLiveHost host("file:///index.html?phase=ready", allowed ? "--allow-context-menu" : "");
    ASSERT_EQ(host.WaitForTitle("READY").rfind("READY", 0), 0u);
    // Button 3 is the right button. The page's contextmenu listener sets CONTEXT whether or not a
    // native menu follows.
    RunCommand("xdotool mousemove --window " + host.Xid() + " 400 300 click 3");
    // The page has seen the right click; a menu, if any, opens right after it.
    ASSERT_EQ(host.WaitForTitle("CONTEXT"), "CONTEXT");
    bool menuShown = false;
    // Up to 30 polls of 100 ms for a visible window of the host's class with the popup-menu window
    // type. When menus are not allowed, the test waits out the full 3 s.
    for (int i = 0; i < 30 && !menuShown; ++i) {
      menuShown =
          RunCommand(
              "for w in $(xdotool search --onlyvisible --class browser_host 2>/dev/null); do "
              "xprop -id $w _NET_WM_WINDOW_TYPE; done")
              .Output.find("_NET_WM_WINDOW_TYPE_POPUP_MENU") != std::string::npos;
      if (!menuShown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(menuShown, allowed);
  }
}

TEST_F(BrowserDisplayTest, DroppedFileDoesNotNavigateAway) {
  // If the host followed the drop, it would load this file and the caption would become NAVIGATED
  // AWAY instead of DROPPED.
  std::ofstream(gRoot / "dropped.html") << "<title>NAVIGATED AWAY</title>";
  TLiveHost host("file:///index.html?phase=ready");
  ASSERT_EQ(host.WaitForTitle("READY").rfind("READY", 0), 0u);
  // The drag source program is looked for beside the host binary.
  const std::string source = (fs::path(gHost).parent_path() / "browser_drag_source").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(source.c_str(), source.c_str(), (gRoot / "dropped.html").c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string sourceWindow;
  // Waits up to 10 s for the source window, found by its exact caption.
  for (int i = 0; i < 100 && sourceWindow.empty(); ++i) {
    sourceWindow =
        RunCommand("xdotool search --onlyvisible --name '^drag source$' 2>/dev/null | head -n1")
            .Output;
    if (sourceWindow.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  while (!sourceWindow.empty() && sourceWindow.back() == '\n') sourceWindow.pop_back();
  ASSERT_FALSE(sourceWindow.empty());
  // Places the host at 0,0 and the source at 900,100, so 1000,200 falls inside the 200x200 source
  // and 390,310 falls inside the page.
  RunCommand("xdotool windowmove --sync " + host.Xid() + " 0 0; xdotool windowmove --sync " +
             sourceWindow + " 900 100");
  // Press on the source, move in steps onto the page, release there.
  std::string drag = "xdotool mousemove --sync 1000 200 mousedown 1";
  // Moves left in 40-pixel steps from 980 down to 420, with short pauses, so the pointer crosses
  // from the source into the host.
  for (int x = 980; x >= 400; x -= 40)
    drag += " sleep 0.03 mousemove " + std::to_string(x) + " 300";
  drag += " sleep 0.3 mousemove 390 310 sleep 0.3 mouseup 1";
  RunCommand(drag);
  // DROPPED comes from the page's own drop listener, so the drop reached the page.
  EXPECT_EQ(host.WaitForTitle("DROPPED", 20), "DROPPED");
  // Still the same page: it answers a key.
  host.Focus();
  RunCommand("xdotool mousemove --window " + host.Xid() + " 400 300 click 1");
  // The key is answered only if the ready page and its listeners are still loaded.
  host.Key("q");
  const std::string title = host.WaitForTitle("WIDTH", 20);
  EXPECT_EQ(title.rfind("WIDTH", 0), 0u) << title;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Host and loader are expected beside this test binary, found through its resolved real path.
  const fs::path self = fs::canonical("/proc/self/exe");
  gHost = (self.parent_path() / "browser_host").string();
  gLoader = (self.parent_path() / "libkru_webview2_loader.so").string();
  // Every test opens windows, so without a display the run stops before any host is started.
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs a display: run under tests/support/with_display.sh\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
