// Large entries in a real window with the real engine: a packed page plays a
// packed video and seeks in it, a frame of another origin cannot play it, and
// a page fetches byte ranges of a large entry and a damaged one. The pages
// report through their title. Runs under tests/support/with_display.sh.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "loopback_server.h"
#include "shared/archive/zip_writer.h"
#include "shared/browser/app_request.h"

namespace fs = std::filesystem;

namespace {

// Per-process scratch directory. SetUpTestSuite creates it and TearDownTestSuite removes it. It
// holds the suite archive, the generated clip, each test's own archive and each test's user data
// folder.
fs::path gRoot;
// Set in main to files next to the test executable: the host program and the loader library it is
// given with --loader.
std::string gHost, gLoader;
// The size of big.bin and damaged.bin. It must equal N in kRangePage, and Damage uses half of it
// to place the flipped byte.
constexpr std::size_t kBigSize = 3 * 1024 * 1024 + 7;

// The page passes only if the duration is within 0.5 s of 3, which matches 90 frames at 30/1 from
// SetUpTestSuite. Playback must also pass 0.3, 0.6 and 0.9 s: first in view, then scrolled to 4000
// px (the 5000 px div allows this), then back at the top. Finally the clip must be seekable past
// 2.5 s, land within 0.3 of a seek to 2.2, and play on to 2.4. Each wait fails after 30 s.
const char* kVideoPage = R"HTML(<!doctype html><title>video</title>
<video id="v" src="media/clip.webm" muted playsinline></video>
<div style="height: 5000px"></div>
<script>
const v = document.getElementById('v');
const limit = (what, p) => Promise.race([p, new Promise((_, no) =>
    setTimeout(() => no(new Error(what + ' timed out')), 30000))]);
const event = (name) => new Promise((yes, no) => {
  v.addEventListener(name, yes, {once: true});
  v.addEventListener('error', () => no(new Error('media error ' + (v.error && v.error.code))),
                     {once: true});
});
const reach = (t) => new Promise((yes) => {
  const poll = () => v.currentTime >= t ? yes() : setTimeout(poll, 50);
  poll();
});
async function run() {
  const failures = [];
  if (v.readyState < 1) await limit('metadata', event('loadedmetadata'));
  if (!(Math.abs(v.duration - 3) < 0.5)) failures.push('duration ' + v.duration);
  await limit('play', v.play());
  await limit('playing', reach(0.3));
  // A muted video plays on while scrolled out of view, and when back.
  window.scrollTo(0, 4000);
  await limit('playing out of view', reach(0.6));
  window.scrollTo(0, 0);
  await limit('playing back in view', reach(0.9));
  v.pause();
  if (!(v.seekable.length && v.seekable.end(0) > 2.5)) failures.push('not seekable');
  const seeked = event('seeked');
  v.currentTime = 2.2;
  await limit('seek', seeked);
  if (Math.abs(v.currentTime - 2.2) > 0.3) failures.push('seeked to ' + v.currentTime);
  await limit('play after seek', v.play());
  await limit('playing after seek', reach(2.4));
  return failures.length ? 'DONE FAIL: ' + failures.join(', ') : 'DONE PASS';
}
run().then((t) => { document.title = t; }, (e) => { document.title = 'DONE FAIL: ' + e.message; });
</script>)HTML";

// Loads `src` into a new video element: "played" once its metadata is read,
// "refused" on a media error.
constexpr const char* kTryPlay = R"JS(function tryPlay(src) {
  return new Promise((yes) => {
    const v = document.createElement('video');
    v.muted = true;
    const timer = setTimeout(() => yes('no answer'), 30000);
    v.onloadedmetadata = () => { clearTimeout(timer); yes('played'); };
    v.onerror = () => { clearTimeout(timer); yes('refused'); };
    v.src = src;
  });
})JS";

// The application's page (placeholders: @TRY@, @WEB@ the loopback origin): its
// remote frame tries the packed clip by both of its names and the clip as a
// local file, its sandboxed frame the packed clip, and then the page plays the
// packed clip itself.
const char* kFramesPage = R"HTML(<!doctype html><title>frames</title><script>@TRY@
const results = {};
function report(name, outcome) {
  results[name] = outcome;
  if (!('remote' in results && 'sandboxed' in results)) return;
  if ('own' in results) return document.title = results.own === 'played' ? 'DONE PASS'
                                                : 'DONE FAIL: own page ' + results.own;
  const failures = [];
  if (results.remote !== 'refused refused refused') failures.push('remote frame ' + results.remote);
  if (results.sandboxed !== 'refused') failures.push('sandboxed frame ' + results.sandboxed);
  if (failures.length) return document.title = 'DONE FAIL: ' + failures.join(', ');
  tryPlay('media/clip.webm').then((o) => report('own', o));
}
window.addEventListener('message', (e) => report(e.data.name, e.data.outcome));
</script>
<iframe src="@WEB@/remote.html"></iframe>
<iframe sandbox="allow-scripts" srcdoc="<script>@TRY@
tryPlay('kru-app://app/media/clip.webm').then((o) =>
    parent.postMessage({name: 'sandboxed', outcome: o}, '*'));
</script>"></iframe>)HTML";

// The loopback server's page (@TRY@, @FILE@ the clip's local path).
const char* kRemotePage = R"HTML(<!doctype html><script>@TRY@
Promise.all(['kru-app://app/media/clip.webm', 'file:///media/clip.webm', 'file://@FILE@']
    .map(tryPlay)).then((o) => parent.postMessage({name: 'remote', outcome: o.join(' ')}, '*'));
</script>)HTML";

// Replaces every occurrence of `name`. The next search starts after the inserted value, so a value
// containing `name` is not expanded again: Fill("@A@-@A@", "@A@", "x") gives "x-x".
std::string Fill(std::string text, const std::string& name, const std::string& value) {
  for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
    text.replace(at, name.size(), value);
  return text;
}

// Byte i of big.bin is (i * 7 + (i >> 12)) & 255.
const char* kRangePage = R"HTML(<!doctype html><title>ranges</title><script>
const N = 3 * 1024 * 1024 + 7;
function same(b, first) {
  for (let k = 0; k < b.length; k++)
    if (b[k] !== (((first + k) * 7 + Math.floor((first + k) / 4096)) & 255)) return false;
  return true;
}
async function run() {
  const failures = [];
  const cases = [  // range, status, first, length
    ['', 200, 0, N], ['bytes=0-99', 206, 0, 100], ['bytes=1000000-1000999', 206, 1000000, 1000],
    ['bytes=-500', 206, N - 500, 500], ['bytes=3000000-', 206, 3000000, N - 3000000],
    ['bytes=' + N + '-', 416, 0, 0]];
  for (const [range, status, first, length] of cases) {
    const r = await fetch('data/big.bin', range ? {headers: {Range: range}} : {});
    const b = new Uint8Array(await r.arrayBuffer());
    const cr = r.headers.get('Content-Range');
    const wantCr = status === 206 ? 'bytes ' + first + '-' + (first + length - 1) + '/' + N
                 : status === 416 ? 'bytes */' + N : null;
    if (r.status !== status || cr !== wantCr || r.headers.get('Accept-Ranges') !== 'bytes' ||
        (status !== 416 && (b.length !== length || !same(b, first))))
      failures.push(range + ': ' + r.status + ' ' + cr + ' ' + b.length);
  }
  try {
    const r = await fetch('data/damaged.bin');
    await r.arrayBuffer();
    failures.push('damaged entry loaded with ' + r.status);
  } catch (e) { /* the body failed: the load is not taken as good */ }
  const again = await fetch('data/damaged.bin');
  if (again.status !== 500) failures.push('damaged entry again: ' + again.status);
  return failures.length ? 'DONE FAIL: ' + failures.join('; ') : 'DONE PASS';
}
run().then((t) => { document.title = t; }, (e) => { document.title = 'DONE FAIL: ' + e.message; });
</script>)HTML";

// Runs `command` through the shell and collects all of its standard output. If popen fails, the
// result is empty, and that empty text then fails any test comparing it with "DONE PASS\n".
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  ::pclose(pipe);
  return out;
}

// Wraps `s` in single quotes for the shell and turns each ' into '\'' (close, escaped quote,
// reopen). For example, it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Flips one byte in the middle of the named entry's data.
void Damage(const fs::path& zipPath, const std::string& name) {
  // Opened for both reading and writing: the whole archive is read into memory, patched, and
  // written back over itself with the same length.
  std::fstream f(zipPath, std::ios::in | std::ios::out | std::ios::binary);
  std::string zip((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::string header("PK\x03\x04", 4);
  // Walks the local file header signatures. Entries whose name differs are skipped.
  for (auto at = zip.find(header); at != std::string::npos; at = zip.find(header, at + 4)) {
    auto u16 = [&](std::size_t o) {
      return static_cast<std::uint8_t>(zip[o]) | static_cast<std::uint8_t>(zip[o + 1]) << 8;
    };
    // In a local file header, the name length is at offset 26, the extra field length at 28, and
    // the name itself starts at 30.
    if (zip.compare(at + 30, u16(at + 26), name) != 0) continue;
    // Skips past the name, the extra field and 12 further bytes, then goes kBigSize / 2 bytes into
    // the data and flips its lowest bit.
    zip[at + 30 + u16(at + 26) + u16(at + 28) + 12 + kBigSize / 2] ^= 0x01;
    // Reading moved the position to the end, so it is rewound before the patched image is written
    // in place.
    f.seekp(0);
    f.write(zip.data(), static_cast<std::streamsize>(zip.size()));
    return;
  }
  // Reached only when no entry carries `name`. The failure is fatal for Damage alone; the suite
  // setup continues.
  FAIL() << "no entry " << name;
}

// The suite archive with ranges.html, big.bin and damaged.bin, plus the clip, is built once and
// shared by all three tests.
class MediaDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps runs that happen at the same time out of each other's directory.
    gRoot = fs::temp_directory_path() / ("kru-media-display-" + std::to_string(::getpid()));
    fs::remove_all(gRoot);
    fs::create_directories(gRoot);
    // Fills big.bin with the same rule that same() checks in kRangePage. For example, byte 4096 is
    // (28672 + 1) & 255 = 1.
    std::string big(kBigSize, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
      big[i] = static_cast<char>((i * 7 + (i >> 12)) & 255);
    // Both big entries hold identical bytes. Only damaged.bin is patched afterwards, once Finish
    // has written the archive.
    kru::TZipWriter writer(gRoot / "app.kru.zip", "pw");
    writer.AddBytes("app/ranges.html", kRangePage);
    writer.AddBytes("app/data/big.bin", big);
    writer.AddBytes("app/data/damaged.bin", big);
    writer.Finish();
    Damage(gRoot / "app.kru.zip", "app/data/damaged.bin");
    // Noise compresses badly: three seconds make an entry that is read in pieces.
    RunCommand(
        "gst-launch-1.0 -q videotestsrc pattern=snow num-buffers=90 ! "
        "video/x-raw,width=320,height=240,framerate=30/1 ! "
        "vp8enc deadline=1 target-bitrate=8000000 keyframe-max-dist=15 ! webmmux ! "
        "filesink location=" +
        Quote((gRoot / "clip.webm").string()) + " 2>&1");
  }
  static void TearDownTestSuite() { fs::remove_all(gRoot); }

  static std::string Host(const std::string& start, const std::string& data,
                          const std::string& zip = "app.kru.zip") {
    return RunCommand("WEBVIEW2_USER_DATA_FOLDER=" + Quote((gRoot / data).string()) +
                      " timeout 120 " + Quote(gHost) + " --loader " + Quote(gLoader) + " --zip " +
                      Quote((gRoot / zip).string()) + " --start " + Quote(start) +
                      " --exit-on-title DONE");
  }

  // Asserts that the clip exists and is larger than kStreamedEntrySize, so that it is an entry
  // read in pieces. It then packs the clip with one page into a separate archive.
  static void PackVideo(const std::string& zip, const std::string& name, const std::string& page) {
    ASSERT_TRUE(fs::exists(gRoot / "clip.webm")) << "gst-launch-1.0 could not make the video";
    ASSERT_GT(fs::file_size(gRoot / "clip.webm"), kru::kStreamedEntrySize);
    kru::TZipWriter writer(gRoot / zip, "pw");
    writer.AddBytes("app/" + name, page);
    writer.AddFile("app/media/clip.webm", gRoot / "clip.webm");
    writer.Finish();
  }
};

// A muted packed video plays (in view, out of view and back), seeks and plays on.
TEST_F(MediaDisplayTest, PackedVideoPlaysAndSeeks) {
  // Each test uses its own archive and data folder, so the tests do not share browser state.
  PackVideo("video.kru.zip", "video.html", kVideoPage);
  EXPECT_EQ(Host("file:///video.html", "data-video", "video.kru.zip"), "DONE PASS\n");
}

// The application's media is for its own documents: a frame of a web server
// plays neither it nor local files, nor does a sandboxed frame of the
// application's page; the page itself does.
TEST_F(MediaDisplayTest, OtherDocumentsCannotPlayApplicationMedia) {
  // The loopback server gives the remote frame an origin other than the application's.
  kru::test::TLoopbackServer server;
  server.SetAnswer("/remote.html", {"text/html", Fill(Fill(kRemotePage, "@TRY@", kTryPlay),
                                                      "@FILE@", (gRoot / "clip.webm").string())});
  // The application page is packed together with the clip, so its own tryPlay is expected to
  // answer "played".
  PackVideo("frames.kru.zip", "frames.html",
            Fill(Fill(kFramesPage, "@TRY@", kTryPlay), "@WEB@", server.Origin()));
  EXPECT_EQ(Host("file:///frames.html", "data-frames", "frames.kru.zip"), "DONE PASS\n");
}

// Uses the suite archive built in SetUpTestSuite, the default "app.kru.zip".
TEST_F(MediaDisplayTest, LargeEntryAnswersRangesAndADamagedOneFails) {
  EXPECT_EQ(Host("file:///ranges.html", "data-ranges"), "DONE PASS\n");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Resolving through /proc/self/exe finds the sibling binaries whatever the working directory is.
  const fs::path self = fs::canonical("/proc/self/exe");
  gHost = (self.parent_path() / "browser_host").string();
  gLoader = (self.parent_path() / "libkru_webview2_loader.so").string();
  // Without DISPLAY, the program returns 1 before any test or suite setup runs.
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs a display: run under tests/support/with_display.sh\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
