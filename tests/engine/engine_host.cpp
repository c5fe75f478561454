// Test host: a GTK window with one engine view, reached only through the loader
// library (dlopen) and the engine interfaces, the way the runtime reaches it. Pages
// come from memory through WebResourceRequested. The page runs its checks and posts
// the results; the host adds its own and prints one line per check:
//   RESULT <name> PASS|FAIL <detail>
// then DONE. Usage:
//   kru_engine_host --loader PATH --data DIR --scenario NAME [--out FILE]
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/engine/webview2.h"
#include "support/files.h"
#include "support/png.h"

using namespace kru;

namespace {

// One in-memory file served to the view: `type` becomes the Content-Type header value and `body`
// the response bytes, looked up by path in Host::files_.
struct Resource {
  std::string type;
  std::vector<std::uint8_t> body;
};

// Copies each char of the string into one byte, so text pages and the PNG bytes from
// test::PngBytes share one storage form.
std::vector<std::uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// Results go to the file given with --out (else stdout): the engine's helper processes
// inherit stdout and may keep it open for a while after the host has ended.
FILE* gOut = nullptr;
// Falls back to stdout when --out was not given or its fopen returned null, so every Result line
// and the DONE line always have somewhere to go.
FILE* Out() {
  return gOut ? gOut : stdout;
}

std::vector<std::uint8_t> TinyPng() {
  return Bytes(test::PngBytes(3, 2, 0x3366cc));
}

// (module (func (export "add") (param i32 i32) (result i32) local.get 0 local.get 1 i32.add))
const std::vector<std::uint8_t> kWasmAdd = {
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x07, 0x01, 0x60, 0x02, 0x7f,
    0x7f, 0x01, 0x7f, 0x03, 0x02, 0x01, 0x00, 0x07, 0x07, 0x01, 0x03, 0x61, 0x64, 0x64,
    0x00, 0x00, 0x0a, 0x09, 0x01, 0x07, 0x00, 0x20, 0x00, 0x20, 0x01, 0x6a, 0x0b};

// Shared by every page: report(name, ok, detail) and a check runner with a time limit.
const char* kHarness = R"JS(
window.report = function (name, ok, detail) {
  window.chrome.webview.postMessage({type: 'result', name: name, ok: !!ok, detail: String(detail || '')});
};
window.check = function (name, fn) {
  return Promise.race([
    Promise.resolve().then(fn),
    new Promise(function (_, reject) { setTimeout(function () { reject(new Error('timed out')); }, 15000); })
  ]).then(function (r) { report(name, r === true, r); },
          function (e) { report(name, false, e && e.message ? e.message : e); });
};
)JS";

const char* kIndexPage = R"HTML(<!doctype html>
<html><head><title>Engine test page</title>
<link rel="stylesheet" href="css/site.css">
<script src="js/harness.js"></script>
<script src="js/app.js"></script>
<script type="module">
  import { value } from './js/mod.mjs';
  window.moduleValue = value;
</script>
</head><body>
<p id="styled">styled</p>
<img id="img" src="img/dot.png">
<img id="absimg" src="file:///img/dot.png">
<img id="hostimg" src="file://localhost@DISK_PNG@">
<iframe id="frame" src="frame.html"></iframe>
<iframe id="null-frame" sandbox="allow-scripts" srcdoc="<script>
window.chrome.webview.postMessage({type: 'from-null', pad: '\u00e9'.repeat(200000)});
parent.postMessage('null-posted', '*');
</script>"></iframe>
<script>
window.addEventListener('message', function (e) { if (e.data === 'null-posted') window.nullPosted = true; });
function loaded(img) {
  return new Promise(function (resolve) {
    if (img.complete) return resolve(img.naturalWidth);
    img.onload = function () { resolve(img.naturalWidth); };
    img.onerror = function () { resolve(0); };
  });
}
function workerRoundTrip(make) {
  return new Promise(function (resolve, reject) {
    var w = make();
    var port = w.port || w;
    port.onmessage = function (e) { resolve(e.data === 42 ? true : 'got ' + e.data); };
    w.onerror = function (e) { reject(new Error('worker error ' + (e.message || ''))); };
    if (w.port) w.port.start();
    port.postMessage(41);
  });
}
var hostReplies = {};
window.chrome.webview.addEventListener('message', function (e) {
  if (e.data && e.data.type === 'echo-reply') hostReplies.json = e.data;
  else if (typeof e.data === 'string') hostReplies.string = e.data;
});
window.addEventListener('load', function () {
  Promise.all([
    check('document-script-first', function () { return window.docScriptSaw === 'object' || window.docScriptSaw; }),
    check('style', function () {
      var c = getComputedStyle(document.getElementById('styled')).color;
      return c === 'rgb(1, 2, 3)' || c;
    }),
    check('script', function () { return window.appLoaded === true; }),
    check('module-script', function () {
      return new Promise(function (r) { setTimeout(function () { r(window.moduleValue === 7 || String(window.moduleValue)); }, 200); });
    }),
    check('image', function () { return loaded(document.getElementById('img')).then(function (w) { return w === 3 || w; }); }),
    check('absolute-file-image', function () { return loaded(document.getElementById('absimg')).then(function (w) { return w === 3 || w; }); }),
    check('fetch-json', function () {
      return fetch('data/info.json').then(function (r) {
        var type = r.headers.get('content-type');
        return r.json().then(function (j) { return (j.answer === 42 && type === 'application/json') || type + ' ' + JSON.stringify(j); });
      });
    }),
    check('absolute-file-fetch', function () {
      return fetch('file:///data/info.json').then(function (r) { return r.json(); }).then(function (j) { return j.answer === 42; });
    }),
    check('file-url-with-host-refused', function () {
      return loaded(document.getElementById('hostimg')).then(function (w) { return w === 0 || 'loaded from disk'; });
    }),
    check('missing-is-404', function () { return fetch('nothing/here.txt').then(function (r) { return r.status === 404 || r.status; }); }),
    check('font', function () {
      return document.fonts.load('16px TestFont').then(function (f) { return f.length > 0 || 'no face'; });
    }),
    check('wasm-streaming', function () {
      return WebAssembly.instantiateStreaming(fetch('wasm/add.wasm')).then(function (m) { return m.instance.exports.add(2, 3) === 5; });
    }),
    check('worker', function () { return workerRoundTrip(function () { return new Worker('js/worker.js'); }); }),
    check('module-worker', function () { return workerRoundTrip(function () { return new Worker('js/worker.mjs', {type: 'module'}); }); }),
    check('shared-worker', function () { return workerRoundTrip(function () { return new SharedWorker('js/shared.js'); }); }),
    check('post-json-round-trip', function () {
      window.chrome.webview.postMessage({type: 'echo', payload: [1, 'two', {three: 3}]});
      return new Promise(function (r) {
        var t = setInterval(function () {
          if (hostReplies.json) { clearInterval(t); r(JSON.stringify(hostReplies.json.payload) === '[1,"two",{"three":3}]' || JSON.stringify(hostReplies.json)); }
        }, 20);
      });
    }),
    check('post-string-from-host', function () {
      return new Promise(function (r) {
        var t = setInterval(function () { if (hostReplies.string) { clearInterval(t); r(hostReplies.string === 'plain "text"' || hostReplies.string); } }, 20);
      });
    }),
    check('frame-posted', function () {
      return new Promise(function (r) {
        var t = setInterval(function () { if (window.frameReady) { clearInterval(t); r(true); } }, 20);
      });
    }),
    check('null-frame-posted', function () {
      return new Promise(function (r) {
        if (window.nullPosted) return r(true);
        window.addEventListener('message', function (e) { if (e.data === 'null-posted') r(true); });
      });
    }),
    check('confirm-accepted-by-host', function () { return confirm('continue?') === true; }),
    check('prompt-answered-by-host', function () { var v = prompt('name?', 'x'); return v === 'typed' || String(v); }),
    check('geolocation-permission', function () {
      return new Promise(function (r) {
        navigator.geolocation.getCurrentPosition(function () { r(true); },
          function (e) { r(e.code !== 1 || 'denied'); }, {timeout: 3000});
      });
    }),
    check('window-open-stays', function () {
      window.open('other.html?x=1');
      return new Promise(function (r) { setTimeout(function () { r(location.href === 'kru-app://app/index.html' || location.href); }, 300); });
    }),
  ]).then(function () { window.chrome.webview.postMessage({type: 'done'}); });
});
</script>
</body></html>)HTML";

// Served as frame.html. It posts a from-frame message so the host records the frame's source, and
// sets parent.frameReady for the page's frame-posted check.
const char* kFramePage = R"HTML(<!doctype html><html><body>frame<script>
window.chrome.webview.postMessage({type: 'from-frame'});
parent.frameReady = true;
</script></body></html>)HTML";

// Start page of "storage-write". A later run with the same --data folder and "storage-read" reads
// these values back. It posts done only from the transaction's oncomplete, so the write has
// finished before the host quits.
const char* kStorageWrite =
    R"HTML(<!doctype html><html><body><script src="js/harness.js"></script><script>
localStorage.setItem('persist', 'v-' + 12345);
var req = indexedDB.open('kru-db', 1);
req.onupgradeneeded = function () { req.result.createObjectStore('s'); };
req.onsuccess = function () {
  var tx = req.result.transaction('s', 'readwrite');
  tx.objectStore('s').put('stored', 'k');
  tx.oncomplete = function () {
    report('storage-written', localStorage.getItem('persist') === 'v-12345', '');
    window.chrome.webview.postMessage({type: 'done'});
  };
};
</script></body></html>)HTML";

// Start page of "storage-read". onupgradeneeded creates the store on a fresh folder, so the open
// still succeeds there, get returns undefined, and the check reports failure instead of erroring.
const char* kStorageRead =
    R"HTML(<!doctype html><html><body><script src="js/harness.js"></script><script>
report('local-storage-persisted', localStorage.getItem('persist') === 'v-12345', localStorage.getItem('persist'));
var req = indexedDB.open('kru-db', 1);
req.onupgradeneeded = function () { req.result.createObjectStore('s'); };
req.onsuccess = function () {
  var get = req.result.transaction('s').objectStore('s').get('k');
  get.onsuccess = function () {
    report('indexeddb-persisted', get.result === 'stored', get.result);
    window.chrome.webview.postMessage({type: 'done'});
  };
  get.onerror = function () { report('indexeddb-persisted', false, 'error'); window.chrome.webview.postMessage({type: 'done'}); };
};
</script></body></html>)HTML";

// Records each keydown as its key with a "ctrl+" prefix when Ctrl is held, into window.keys, which
// PollKeys reads back. Posting ready after load is what makes OnMessage start RunKeys or the
// lifecycle steps.
const char* kKeysPage = R"HTML(<!doctype html><html><head><title>keys</title></head><body>
<input id="field" autofocus>
<script>
window.keys = [];
document.addEventListener('keydown', function (e) { window.keys.push((e.ctrlKey ? 'ctrl+' : '') + e.key); });
window.addEventListener('load', function () {
  document.getElementById('field').focus();
  window.chrome.webview.postMessage({type: 'ready'});
});
</script></body></html>)HTML";

// The page's direct channel: a reply posted while the host handles a message arrives before
// the page's next task, which the engine's own message path cannot do. Tried a few times,
// as a busy machine may keep the host from answering at once.
const char* kChannelProbe = R"JS((async function () {
  var w = window.chrome.webview, answered = 0, tries = 0;
  w.addEventListener('message', function (e) { if (e.data && e.data.type === 'pong') answered++; });
  for (; tries < 20; tries++) {
    var before = answered;
    w.postMessage({type: 'ping'});
    for (var i = 0; i < 5; i++) await null;
    if (answered > before) break;
    await new Promise(function (r) { setTimeout(r, 50); });
  }
  w.postMessage({type: 'channel', ok: typeof w.postMessageWithParts === 'function' && tries < 20,
                 tries: tries});
  // A host that asks for the whole text of a message with a part gets the part in its place.
  w.postMessageWithParts(JSON.stringify({type: 'parts', text: '\u0000kru-part-0'}), ['a"b\n\u00e9']);
})(); 1)JS";

// Messages without end, from timers, while the test closes the view.
const char* kPingFlood = R"JS((function () {
  setInterval(function () { for (var i = 0; i < 20; i++) window.chrome.webview.postMessage({type: 'ping'}); }, 1);
})(); 1)JS";

// The div fills the viewport, so the right click at +200 and the drag's end point at +300 to +330
// both land on the page. A drop posts the number of dropped files, or -1 when there is no
// dataTransfer.
const char* kDropPage = R"HTML(<!doctype html><html><head><title>drop</title></head>
<body style="margin:0"><div style="width:100vw;height:100vh;background:#cde">drop here</div><script>
window.addEventListener('drop', function (e) {
  window.chrome.webview.postMessage({type: 'dropped', files: e.dataTransfer ? e.dataTransfer.files.length : -1});
});
window.addEventListener('load', function () { window.chrome.webview.postMessage({type: 'ready'}); });
</script></body></html>)HTML";

// The lines the browser form puts in every document against dropped files.
const char* kDropGuard =
    "\rwindow.addEventListener(\"dragover\", function(e){e.preventDefault();},false);"
    "\rwindow.addEventListener(\"drop\", function(e){e.preventDefault();}, false);";

// A one-page web server on 127.0.0.1 standing for a site that is not the application.
int StartForeignSite() {
  // Threaded: WebKit may open a connection it does not use at once.
  GSocketService* service = g_threaded_socket_service_new(4);
  const guint16 port =
      g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service), nullptr, nullptr);
  // The threaded service runs this handler on one of its worker threads for each connection.
  // Returning TRUE marks the connection as handled.
  g_signal_connect(
      service, "run",
      G_CALLBACK(+[](GThreadedSocketService*, GSocketConnection* connection, GObject*,
                     gpointer) -> gboolean {
        GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
        char buffer[4096];
        // Reads one buffer of the request and ignores it. Every path and method gets the same
        // page.
        g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
        // On load the page posts ready, and in "notify-foreign" OnMessage then asks for
        // notification permission from this foreign origin.
        const std::string body =
            "<!doctype html><html><body>foreign<script>window.addEventListener('load', function () "
            "{"
            " window.chrome.webview.postMessage({type: 'ready'}); });</script></body></html>";
        // Content-Length comes from body.size(). Together with Connection: close and the close
        // below, it tells the client where the response ends.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                  body;
        // The reply is written in full with write_all before the stream is closed.
        GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
        g_output_stream_write_all(out, reply.data(), reply.size(), nullptr, nullptr, nullptr);
        g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
        return TRUE;
      }),
      nullptr);
  // Starts accepting. The service is never stopped and lives until the process exits.
  g_socket_service_start(service);
  // The guint16 port widens to int. The caller only formats it into the start URL.
  return port;
}

// "stream" scenario: bodies the engine pulls lazily. Byte i of the pattern is
// (i * 7 + (i >> 12)) & 255; the page checks the same formula.
constexpr std::uint64_t kPatternSize = 3 * 1024 * 1024 + 7;

// Response body that computes its bytes from absolute offsets, so a slice starting at `first`
// matches the same slice of the whole pattern. It counts every Read made on the host's main thread
// into a counter the Host owns, and MaybeFinish reports that counter in the stream scenario.
class PatternStream final : public RefCounted<ICoreWebView2Stream> {
 public:
  // Gives `length` bytes from `first`; Read fails once `failAfter` bytes are given.
  PatternStream(std::uint64_t first, std::uint64_t length, std::uint64_t failAfter,
                std::thread::id mainThread, std::atomic<int>* readsOnMain)
      : next_(first),
        end_(first + length),
        failAt_(failAfter == ~0ull ? failAfter : first + failAfter),
        length_(length),
        main_(mainThread),
        readsOnMain_(readsOnMain) {}
  // Fills up to `size` bytes and advances next_. At end_, n is 0, so it returns S_OK with *read =
  // 0, which marks the end of the body. Example: offset 4096 gives (4096*7 + 1) & 255 = 28673 &
  // 255 = 1.
  HRESULT Read(void* buffer, std::size_t size, std::size_t* read) override {
    // Counts before the failure check, so failing reads made on the main thread are counted too.
    if (std::this_thread::get_id() == main_) ++*readsOnMain_;
    // failAt_ is absolute, so once next_ reaches it every later call fails. For failing.bin with
    // first 0 the first 1048576 bytes are delivered and then the body errors.
    if (next_ >= failAt_) return E_FAIL;
    // Never reads past end_, so a 1000-byte range stops at exactly 1000 bytes even if the engine
    // asks for more.
    const std::uint64_t n = std::min<std::uint64_t>(size, end_ - next_);
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint64_t k = 0; k < n; ++k, ++next_)
      out[k] = static_cast<std::uint8_t>((next_ * 7 + (next_ >> 12)) & 255);
    *read = static_cast<std::size_t>(n);
    return S_OK;
  }
  // The stream is read-only: any Write gets E_NOTIMPL.
  HRESULT Write(const void*, std::size_t) override { return E_NOTIMPL; }
  // Reports the slice length rather than kPatternSize, so a ranged response states 1000 bytes, not
  // the whole pattern.
  HRESULT Stat(std::uint64_t* size) override {
    *size = length_;
    return S_OK;
  }

 private:
  // next_ is the next absolute offset and end_ is exclusive. failAt_ is ~0ull when the stream
  // never fails, and length_ is what Stat reports.
  std::uint64_t next_, end_, failAt_, length_;
  // Thread whose Reads are counted, captured by the Host when it was constructed.
  std::thread::id main_;
  // Points into the Host, which outlives every stream it hands to the engine for the run.
  std::atomic<int>* readsOnMain_;
};

// Start page of "stream". Math.floor(i / 4096) matches i >> 12 in PatternStream. The checks run
// one after another with await, and done follows the last one. A ranged fetch must come back as
// 206 with an exact Content-Range, for example "bytes 1000000-1000999/3145735".
const char* kStreamPage = R"HTML(<!doctype html>
<html><head><title>stream</title><script src="js/harness.js"></script></head><body><script>
const N = 3 * 1024 * 1024 + 7;
function same(bytes, first) {
  for (let k = 0; k < bytes.length; k++) {
    const i = first + k;
    if (bytes[k] !== ((i * 7 + Math.floor(i / 4096)) & 255)) return 'byte ' + i;
  }
  return true;
}
async function body(url, range) {
  const r = await fetch(url, range ? {headers: {Range: range}} : {});
  return [r, new Uint8Array(await r.arrayBuffer())];
}
(async function () {
  await check('stream-whole', async () => {
    const [r, b] = await body('lazy.bin');
    return r.status === 200 && b.length === N ? same(b, 0) : r.status + ' ' + b.length;
  });
  await check('stream-range', async () => {
    const [r, b] = await body('lazy.bin', 'bytes=1000000-1000999');
    const cr = r.headers.get('Content-Range');
    return r.status === 206 && cr === 'bytes 1000000-1000999/' + N && b.length === 1000
        ? same(b, 1000000) : r.status + ' ' + cr + ' ' + b.length;
  });
  await check('stream-failure-fails-load', async () => {
    try { await body('failing.bin'); return 'loaded as good'; } catch (e) { return true; }
  });
  window.chrome.webview.postMessage({type: 'done'});
})();
</script></body></html>)HTML";

// Owns the environment, controller, view and settings, plus the counters and strings that the
// event handlers fill. The scenario picks the settings, the start page and which checks run.
// Control flows from OnEnvironment to OnController, which registers handlers and navigates. Then
// come OnFirstLoad, OnMessage and the per-scenario GLib timers, and every path ends in Finish,
// which quits gtk_main.
class Host {
 public:
  Host(std::string scenario, std::map<std::string, Resource> files)
      : scenario_(std::move(scenario)), files_(std::move(files)) {}

  // Replaces newlines and carriage returns in the detail with spaces, so each result stays on one
  // "RESULT" line for whoever parses the output.
  void Result(const std::string& name, bool ok, const std::string& detail) {
    std::string flat = detail;
    for (char& c : flat) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    // A detail may be empty, which leaves a trailing space after PASS or FAIL.
    std::fprintf(Out(), "RESULT %s %s %s\n", name.c_str(), ok ? "PASS" : "FAIL", flat.c_str());
    // Flushed per line, so results already printed survive if the process is later killed or times
    // out.
    std::fflush(Out());
  }

  // The first call wins: later calls, including the 90-second watchdog's Finish(2), return at once
  // without a second DONE or a new exit code.
  void Finish(int code) {
    if (finished_) return;
    finished_ = true;
    std::fprintf(Out(), "DONE\n");
    std::fflush(Out());
    exitCode_ = code;
    // Closes the view before leaving the main loop, and only when a controller was ever created.
    if (controller_) controller_->Close();
    // Makes gtk_main in main return, after which main returns exitCode().
    gtk_main_quit();
  }

  int exitCode() const { return exitCode_; }

  // A null environment ends the run with exit code 1. The version check only requires a non-empty
  // string whose first character is '2' or higher.
  void OnEnvironment(HRESULT hr, ICoreWebView2Environment* env) {
    Result("environment-created", Succeeded(hr) && env, std::to_string(hr));
    if (!env) return Finish(1);
    env_ = env;
    std::string version;
    env_->get_BrowserVersionString(&version);
    Result("environment-version", !version.empty() && version[0] >= '2', version);
    // The controller is created inside layout_, which main sized and showed. Its completion is
    // forwarded to OnController.
    env_->CreateCoreWebView2Controller(layout_, [this](HRESULT chr, ICoreWebView2Controller* c) {
      OnController(chr, c);
      return S_OK;
    });
  }

  // Applies the scenario's settings before the first Navigate, so they hold for the first
  // document.
  void OnController(HRESULT hr, ICoreWebView2Controller* controller) {
    Result("controller-created", Succeeded(hr) && controller, std::to_string(hr));
    // Without a controller nothing else can run, so the run ends with code 1.
    if (!controller) return Finish(1);
    controller_ = controller;
    controller_->get_CoreWebView2(webview_.put());
    webview_->get_Settings(settings_.put());
    // Sizes the view to the layout now, since size-allocate may already have fired before the
    // controller existed.
    ApplyBounds();
    settings_->put_IsZoomControlEnabled(scenario_ != "nozoom");
    // With the default dialogs off, confirm and prompt reach the ScriptDialogOpening handler
    // below, which answers them.
    settings_->put_AreDefaultScriptDialogsEnabled(false);
    if (scenario_ == "menu") settings_->put_AreDefaultContextMenusEnabled(false);
    if (scenario_ == "errorpage-off") settings_->put_IsBuiltInErrorPageEnabled(false);
    if (scenario_ == "noscript") {
      // "noscript" turns page scripts and web messages off. CheckNoScript then shows that host
      // scripts still run and that no message arrives.
      settings_->put_IsScriptEnabled(false);
      settings_->put_IsWebMessageEnabled(false);
    }

    // Only "page" reports on it, and the check expects E_NOT_SUPPORTED together with a null
    // receiver.
    ComPtr<ICoreWebView2DevToolsProtocolEventReceiver> receiver;
    const HRESULT devtools =
        webview_->GetDevToolsProtocolEventReceiver("Runtime.consoleAPICalled", receiver.put());
    if (scenario_ == "page")
      Result("devtools-receiver-unsupported", devtools == E_NOT_SUPPORTED && !receiver, "");

    EventRegistrationToken token;
    webview_->add_WebResourceRequested(
        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
          ComPtr<ICoreWebView2WebResourceRequest> request;
          args->get_Request(request.put());
          std::string uri;
          request->get_Uri(&uri);
          requested_.insert(uri);
          std::string path = uri.rfind("file:///", 0) == 0 ? uri.substr(8) : "";
          path = path.substr(0, path.find('?'));
          // These two names are answered from PatternStream with range handling, not from files_.
          if (path == "lazy.bin" || path == "failing.bin")
            return AnswerStreamed(path, request.get(), args);
          auto it = files_.find(path);
          if (it == files_.end()) return S_OK;
          ComPtr<ICoreWebView2WebResourceResponse> response;
          // Every file is served with status 200 and a single Content-Type header taken from its
          // Resource.
          env_->CreateWebResourceResponse(it->second.body, 200, "OK",
                                          "Content-Type: " + it->second.type, response.put());
          args->put_Response(response.get());
          return S_OK;
        },
        &token);
    // "*" with All routes every request through the handler above, whatever its kind.
    webview_->AddWebResourceRequestedFilter("*", WebResourceContext::All);

    // Remembers the first URI ever started, appends each started URI, and cancels any URI
    // containing "cancel-me". The lifecycle steps use that cancellation to test a cancelled
    // navigation.
    webview_->add_NavigationStarting(
        [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
          std::string uri;
          args->get_Uri(&uri);
          if (startUri_.empty()) startUri_ = uri;
          navigations_.push_back(uri);
          if (uri.find("cancel-me") != std::string::npos) args->put_Cancel(true);
          return S_OK;
        },
        &token);
    // Keeps the latest success flag and error status for the lifecycle and error-page checks. Only
    // the first completion triggers OnFirstLoad.
    webview_->add_NavigationCompleted(
        [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
          bool ok = false;
          args->get_IsSuccess(&ok);
          WebErrorStatus status = WebErrorStatus::Unknown;
          args->get_WebErrorStatus(&status);
          lastCompleted_ = {ok, status};
          ++completedCount_;
          if (!firstCompleted_) {
            firstCompleted_ = true;
            OnFirstLoad(ok);
          }
          return S_OK;
        },
        &token);
    // Builds a handler that only increments the given counter. The counters are Host members, so
    // they stay valid while the view can raise events.
    auto count = [](int* counter) {
      return [counter](ICoreWebView2*, IUnknown*) {
        ++*counter;
        return S_OK;
      };
    };
    webview_->add_DocumentTitleChanged(count(&titleChanges_), &token);
    webview_->add_HistoryChanged(count(&historyChanges_), &token);
    // Not built with count(), since its event args type differs from IUnknown.
    webview_->add_ContentLoading(
        [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
          ++contentLoadings_;
          return S_OK;
        },
        &token);
    webview_->add_SourceChanged(
        [this](ICoreWebView2*, ICoreWebView2SourceChangedEventArgs*) {
          ++sourceChanges_;
          return S_OK;
        },
        &token);
    webview_->add_ContainsFullScreenElementChanged(count(&fullScreenChanges_), &token);
    // The failure kind is read before the flag is set. Lifecycle step 3 expects
    // RenderProcessExited after it kills the process.
    webview_->add_ProcessFailed(
        [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
          args->get_ProcessFailedKind(&failedKind_);
          processFailed_ = true;
          return S_OK;
        },
        &token);
    webview_->add_WebMessageReceived(
        [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
          OnMessage(args);
          return S_OK;
        },
        &token);
    // Marked handled, so window.open opens nothing. The URI is kept for the new-window-requested
    // check, and the page checks that its own location did not change.
    webview_->add_NewWindowRequested(
        [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
          args->get_Uri(&newWindowUri_);
          args->put_Handled(true);
          return S_OK;
        },
        &token);
    // Accepts every dialog. A prompt's text is set to "typed" before Accept, which the page's
    // prompt-answered-by-host check expects.
    webview_->add_ScriptDialogOpening(
        [](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
          ScriptDialogKind kind;
          args->get_Kind(&kind);
          if (kind == ScriptDialogKind::Prompt) args->put_ResultText("typed");
          args->Accept();
          return S_OK;
        },
        &token);
    // Allows every permission request. The "notify-foreign" check still expects no grant for the
    // foreign site, and OnMessage's comment says only the application's own pages get it.
    webview_->add_PermissionRequested(
        [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
          args->put_State(PermissionState::Allow);
          return S_OK;
        },
        &token);
    // Only moves with reason Next are counted, which is what Tab out of the last field produces.
    // PollKeys expects exactly one.
    controller_->add_MoveFocusRequested(
        [this](ICoreWebView2Controller*, ICoreWebView2MoveFocusRequestedEventArgs* args) {
          MoveFocusReason reason;
          args->get_Reason(&reason);
          if (reason == MoveFocusReason::Next) ++moveFocusNext_;
          return S_OK;
        },
        &token);
    // Records the virtual key of each KeyDown. Marking 'K' handled keeps ctrl+k from reaching the
    // page, which PollKeys checks in window.keys.
    controller_->add_AcceleratorKeyPressed(
        [this](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
          KeyEventKind kind;
          std::uint32_t vk = 0;
          args->get_KeyEventKind(&kind);
          args->get_VirtualKey(&vk);
          if (kind == KeyEventKind::KeyDown) accelerators_.push_back(vk);
          if (vk == 'K') args->put_Handled(true);
          return S_OK;
        },
        &token);

    // Runs in each new document before the page's own scripts. In "page" it records what
    // chrome.webview is at that moment, for the document-script-first check.
    std::string script =
        scenario_ == "page" ? "\rwindow.docScriptSaw = typeof window.chrome.webview;" : "";
    // Every scenario except "drop-plain" gets the drop guard, so "drop-plain" can show that a drop
    // without it navigates.
    if (scenario_ != "drop-plain") script += kDropGuard;
    webview_->AddScriptToExecuteOnDocumentCreated(script, nullptr);
    // Later assignments win. Scenarios not named here, such as "page" and "menu"'s index fallback,
    // start at index.html.
    std::string start = "file:///index.html";
    if (scenario_ == "storage-write") start = "file:///write.html";
    if (scenario_ == "stream") start = "file:///stream.html";
    if (scenario_ == "storage-read") start = "file:///read.html";
    if (scenario_ == "keys" || scenario_ == "nozoom" || scenario_ == "lifecycle" ||
        scenario_ == "noscript")
      start = "file:///keys.html";
    if (scenario_ == "drop" || scenario_ == "drop-plain" || scenario_ == "menu" ||
        scenario_ == "menu-allowed" || scenario_ == "notify") {
      start = "file:///drop.html";
    }
    // Starts the local server only for this scenario, so other runs open no port.
    if (scenario_ == "notify-foreign")
      start = "http://127.0.0.1:" + std::to_string(StartForeignSite()) + "/";
    // ".invalid" is a reserved name that never resolves, which CheckErrorPage expects as
    // HostNameNotResolved.
    if (scenario_ == "errorpage-on" || scenario_ == "errorpage-off")
      start = "http://kru-unreachable.invalid/";
    // Kept so OnFirstLoad checks file URIs only when the start page was a file URI.
    start_ = start;
    webview_->Navigate(start);
  }

  // The host answers ranges itself ("bytes=A-B" only); the engine has to pass
  // the header in, and status, headers, length and a failing body out.
  HRESULT AnswerStreamed(const std::string& path, ICoreWebView2WebResourceRequest* request,
                         ICoreWebView2WebResourceRequestedEventArgs* args) {
    // Without a Range header the whole pattern is served with 200. Example:
    // "bytes=1000000-1000999" gives first 1000000, length 1000, status 206 and Content-Range
    // "bytes 1000000-1000999/3145735".
    std::uint64_t first = 0, length = kPatternSize;
    int status = 200;
    std::string headers = "Content-Type: application/octet-stream\r\nAccept-Ranges: bytes";
    ComPtr<ICoreWebView2HttpHeaders> requestHeaders;
    std::string range;
    request->get_Headers(requestHeaders.put());
    unsigned long long a = 0, b = 0;
    // Both numbers must parse. An open-ended "bytes=5-" matches only one, so it is served whole
    // with 200.
    if (requestHeaders && Succeeded(requestHeaders->GetHeader("Range", &range)) &&
        std::sscanf(range.c_str(), "bytes=%llu-%llu", &a, &b) == 2) {
      first = a;
      length = b - a + 1;
      status = 206;
      headers += "\r\nContent-Range: bytes " + std::to_string(a) + "-" + std::to_string(b) + "/" +
                 std::to_string(kPatternSize);
    }
    ComPtr<ICoreWebView2WebResourceResponse> response;
    // Created with an empty body; put_Content then supplies the bytes lazily.
    env_->CreateWebResourceResponse({}, status, status == 206 ? "Partial Content" : "OK", headers,
                                    response.put());
    // The 1 MiB limit counts from `first`. The whole failing.bin is 3 MiB + 7 bytes, so its body
    // fails part way through.
    const std::uint64_t failAfter = path == "failing.bin" ? 1024 * 1024 : ~0ull;
    response->put_Content(
        MakeCom<PatternStream>(first, length, failAfter, mainThread_, &streamReadsOnMain_).get());
    args->put_Response(response.get());
    return S_OK;
  }

  // Runs on each size-allocate. Once the lifecycle steps start (step_ > 0) it stops, so the
  // explicit 400 by 300 bounds are not replaced by the layout's size.
  void ApplyBounds() {
    if (!controller_ || step_ > 0) return;
    GtkAllocation a;
    gtk_widget_get_allocation(layout_, &a);
    controller_->put_Bounds(RECT{0, 0, a.width, a.height});
  }

  // Error-page scenarios pass this check even on failure, because failure is their expected
  // outcome. The two file-URI checks run only when start_ was a file URI.
  void OnFirstLoad(bool ok) {
    Result("first-navigation-completed", ok || scenario_.rfind("errorpage", 0) == 0, "");
    std::string source;
    webview_->get_Source(&source);
    if (start_.rfind("file:", 0) == 0) {
      Result("source-is-file-uri", source.rfind("file:///", 0) == 0, source);
      Result("navigation-starting-file-uri", startUri_.rfind("file:///", 0) == 0, startUri_);
    }
    if (scenario_ == "noscript") return CheckNoScript();
    if (scenario_ == "errorpage-on" || scenario_ == "errorpage-off") return CheckErrorPage(ok);
    if (scenario_ != "page") return;
    // Each async call increments the counter before it starts, so MaybeFinish waits for all three
    // replies even if the page has already posted done.
    ++pendingHostChecks_;
    webview_->ExecuteScript(
        "[1, {x: null}, document.title]", [this](HRESULT hr, const std::string& json) {
          Result("execute-script-json",
                 Succeeded(hr) && json == R"([1,{"x":null},"Engine test page"])", json);
          HostCheckDone();
          return S_OK;
        });
    ++pendingHostChecks_;
    // A script that throws must complete with hr success and the JSON text "null".
    webview_->ExecuteScript("throw new Error('x')", [this](HRESULT hr, const std::string& json) {
      Result("execute-script-throw-null", Succeeded(hr) && json == "null", json);
      HostCheckDone();
      return S_OK;
    });
    ++pendingHostChecks_;
    // The lambda captures `stream`, which keeps it alive until the callback. A PNG file begins
    // with byte 0x89 followed by "PNG", which the check samples.
    auto stream = MakeCom<MemoryStream>();
    webview_->CapturePreview(CapturePreviewImageFormat::Png, stream.get(),
                             [this, stream](HRESULT hr) {
                               const auto& b = stream->bytes();
                               Result("capture-preview-png",
                                      Succeeded(hr) && b.size() > 8 && b[0] == 0x89 && b[1] == 'P',
                                      std::to_string(b.size()));
                               HostCheckDone();
                               return S_OK;
                             });
  }

  // A site that cannot be reached: WebKit's error page, or an empty one when switched off.
  void CheckErrorPage(bool ok) {
    // The first completion must be a failure with HostNameNotResolved. The status is printed as
    // its integer value.
    Result("unreachable-site-fails",
           !ok && lastCompleted_.second == WebErrorStatus::HostNameNotResolved,
           std::to_string(static_cast<int>(lastCompleted_.second)));
    // The error page arrives as a document of its own after the failure.
    g_timeout_add(
        200,
        +[](gpointer h) -> gboolean {
          // Every 200 ms this asks for the body's text length. Replies arrive later, so each tick
          // judges lastJson_ from an earlier tick. It gives up after 50 ticks, about 10 seconds.
          auto* self = static_cast<Host*>(h);
          self->webview_->ExecuteScript(
              "document.body ? document.body.innerText.trim().length : -1",
              [self](HRESULT, const std::string& json) {
                self->lastJson_ = json;
                return S_OK;
              });
          ++self->ticks_;
          const bool on = self->scenario_ == "errorpage-on";
          // Counted as shown only when the length is nonzero: "0" means an empty body, "-1" no
          // body, and "null" a failed script or no reply yet.
          const bool shown = !self->lastJson_.empty() && self->lastJson_ != "0" &&
                             self->lastJson_ != "-1" && self->lastJson_ != "null";
          // With the error page off, the run settles only once an empty body is seen.
          const bool settled = on ? shown : self->lastJson_ == "0";
          if (!settled && self->ticks_ < 50) return G_SOURCE_CONTINUE;
          self->Result(on ? "error-page-shown" : "error-page-blank",
                       on ? shown : self->lastJson_ == "0", self->lastJson_);
          // The error page is no navigation of its own.
          self->Result("error-page-one-navigation",
                       self->navigations_.size() == 1 && self->completedCount_ == 1,
                       std::to_string(self->navigations_.size()) + "/" +
                           std::to_string(self->completedCount_));
          // Reached once per run: returning G_SOURCE_REMOVE stops this timer.
          self->Finish(0);
          return G_SOURCE_REMOVE;
        },
        this);
  }

  // Scripts and web messages switched off before the page loads.
  void CheckNoScript() {
    // Page scripts never ran, so window.keys is undefined, while the host's script still runs and
    // sees chrome.webview. The comma expression calls postMessage and then yields 1.
    webview_->ExecuteScript(
        "[typeof window.keys, typeof window.chrome.webview, "
        "(window.chrome.webview.postMessage('x'), 1)]",
        [this](HRESULT hr, const std::string& json) {
          Result("noscript-page-scripts-off-host-scripts-on",
                 Succeeded(hr) && json == R"(["undefined","object",1])", json);
          // Waits a second, then expects no web message at all, including the 'x' just posted.
          g_timeout_add(
              1000,
              +[](gpointer h) -> gboolean {
                auto* self = static_cast<Host*>(h);
                self->Result("noscript-web-messages-off", self->messagesSeen_ == 0,
                             std::to_string(self->messagesSeen_));
                self->Finish(0);
                return G_SOURCE_REMOVE;
              },
              this);
          return S_OK;
        });
  }

  // Called from each async host check's reply, after that check's result is printed.
  void HostCheckDone() {
    --pendingHostChecks_;
    MaybeFinish();
  }

  // Finishes only when the page has posted done and every host check has replied. The
  // page-scenario results here read values that the event handlers gathered during the run.
  void MaybeFinish() {
    if (pageDone_ && pendingHostChecks_ == 0) {
      if (scenario_ == "stream")
        Result("stream-read-off-main-thread", streamReadsOnMain_ == 0,
               std::to_string(streamReadsOnMain_.load()));
      if (scenario_ == "page") {
        Result("message-source-top", topSource_ == "file:///index.html", topSource_);
        Result("message-source-frame", frameSource_ == "file:///frame.html", frameSource_);
        // A sandboxed frame's 400 KB message crosses cut to its first 64 KiB, still UTF-8.
        Result("null-source-message-cut",
               nullSource_ == "null" && nullMessage_.size() > 64 * 1024 &&
                   nullMessage_.size() <= 64 * 1024 + 64 &&
                   nullMessage_.rfind("{\"type\":\"from-null\"", 0) == 0 &&
                   g_utf8_validate(nullMessage_.data(), static_cast<gssize>(nullMessage_.size()),
                                   nullptr),
               nullSource_ + " " + std::to_string(nullMessage_.size()) + " bytes");
        Result("new-window-requested", newWindowUri_ == "file:///other.html?x=1", newWindowUri_);
        // requested_ is a set, so count is 0 or 1. The check needs the stylesheet to have been
        // seen under its file URI.
        Result("requests-seen-as-file-uris", requested_.count("file:///css/site.css") == 1, "");
        // The frame's document is not a navigation of the view.
        Result("navigation-starting-top-only",
               navigations_ == std::vector<std::string>{"file:///index.html"},
               navigations_.empty() ? "" : navigations_.back());
        std::uint32_t pid = 0;
        webview_->get_BrowserProcessId(&pid);
        std::string title;
        webview_->get_DocumentTitle(&title);
        Result("document-events",
               titleChanges_ > 0 && historyChanges_ > 0 && contentLoadings_ > 0 &&
                   sourceChanges_ > 0 && title == "Engine test page",
               std::to_string(titleChanges_) + "/" + std::to_string(historyChanges_) + "/" +
                   std::to_string(contentLoadings_) + "/" + std::to_string(sourceChanges_) + " " +
                   title);
        // A non-zero id that differs from this process shows the view's content runs in a process
        // of its own.
        Result("web-process-id", pid != 0 && pid != static_cast<std::uint32_t>(getpid()),
               std::to_string(pid));
      }
      Finish(0);
    }
  }

  // Routes on substrings of the message's JSON text, and the first match wins. The branches'
  // effects drive the scenarios: results are printed, echo and ping are answered, ready starts the
  // scenario's actions, and done lets MaybeFinish end the run.
  void OnMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
    ++messagesSeen_;
    std::string json, source;
    args->get_WebMessageAsJson(&json);
    args->get_Source(&source);
    if (json.find("\"type\":\"result\"") != std::string::npos) {
      // {"type":"result","name":"...","ok":true,"detail":"..."}
      auto field = [&](const std::string& key) {
        // Looks for "key": and reads the value after it. start skips the two quotes, the key and
        // the colon. Example: for ..."ok":true,... field("ok") reads up to the comma and gives
        // "true".
        const auto at = json.find("\"" + key + "\":");
        if (at == std::string::npos) return std::string();
        auto start = at + key.size() + 3;
        // String values end at the next quote, so the quotes themselves are dropped from name and
        // detail.
        if (json[start] == '"') {
          auto end = json.find('"', start + 1);
          return json.substr(start + 1, end - start - 1);
        }
        return json.substr(start, json.find_first_of(",}", start) - start);
      };
      Result(field("name"), field("ok") == "true", field("detail"));
    } else if (json.find("\"type\":\"echo\"") != std::string::npos) {
      topSource_ = source;
      std::string reply = json;
      // Six characters cover "echo" with its quotes. The reply keeps the payload and becomes type
      // echo-reply, which the page waits for.
      reply.replace(reply.find("\"echo\""), 6, "\"echo-reply\"");
      webview_->PostWebMessageAsJson(reply);
      webview_->PostWebMessageAsString("plain \"text\"");
      // Text that is not JSON must be refused with E_INVALIDARG and not reach the page.
      Result("post-invalid-json-rejected",
             webview_->PostWebMessageAsJson("{not json") == E_INVALIDARG, "");
    } else if (json.find("\"type\":\"from-frame\"") != std::string::npos) {
      frameSource_ = source;
    } else if (json.rfind("{\"type\":\"from-null\"", 0) == 0) {
      nullSource_ = source;
      nullMessage_ = json;
    } else if (json.find("\"type\":\"ping\"") != std::string::npos) {
      // Each ping gets a pong; pings_ also feeds the calls-in-flight-at-close check.
      ++pings_;
      webview_->PostWebMessageAsJson("{\"type\":\"pong\"}");
    } else if (json.find("\"type\":\"parts\"") != std::string::npos) {
      // The part placeholder must come back as the part's own text, JSON-escaped: the quote, the
      // newline and the é.
      Result("parts-in-whole-text", json == "{\"type\":\"parts\",\"text\":\"a\\\"b\\n\u00e9\"}",
             json);
    } else if (json.find("\"type\":\"channel\"") != std::string::npos) {
      // Lets lifecycle step 5 move on; the result itself comes from the probe's ok flag.
      channelChecked_ = true;
      Result("channel-after-crash", json.find("\"ok\":true") != std::string::npos, json);
    } else if (json.find("\"type\":\"ready\"") != std::string::npos) {
      // A page has loaded; what follows depends on the scenario. Anything not named below, such as
      // "keys" and "nozoom", runs RunKeys.
      ++readies_;
      if (scenario_ == "lifecycle") {
        // Again after the reload that follows the killed web process: the steps go on.
        if (!std::exchange(lifecycleStarted_, true)) g_timeout_add(100, &Host::LifecycleTick, this);
      } else if (scenario_ == "notify" || scenario_ == "notify-foreign") {
        // Scripts of the host count as a user gesture, which WebKit asks for here.
        webview_->ExecuteScript(
            "Notification.requestPermission().then(function (p) { "
            "window.chrome.webview.postMessage('perm:' + p); }); 1",
            nullptr);
      } else if (scenario_ == "menu" || scenario_ == "menu-allowed") {
        RightClick();
      } else if (scenario_ == "drop" || scenario_ == "drop-plain") {
        StartDrag();
      } else {
        RunKeys();
      }
    } else if (json.rfind("\"perm:", 0) == 0) {
      // The host allows every request; only the application's own pages get it.
      if (scenario_ == "notify") {
        Result("notification-permission-granted", json == "\"perm:granted\"", json);
      } else {
        Result("foreign-site-not-granted", json != "\"perm:granted\"", json);
      }
      Finish(0);
    } else if (json.find("\"type\":\"dropped\"") != std::string::npos) {
      // Only recorded here; DragTick reads the flag and decides when to report.
      dropped_ = true;
    } else if (json.find("\"type\":\"done\"") != std::string::npos) {
      // The page's checks are all reported; MaybeFinish still waits for pending host checks.
      pageDone_ = true;
      MaybeFinish();
    }
  }

  // Real key presses through the X server, as a person types them.
  void RunKeys() {
    // Puts keyboard focus in the view first, so the key presses below reach the page. The xdotool
    // line finds the window by the title set in main, activates it, and types ctrl+plus twice,
    // ctrl+k, a and Tab with 80 ms between them.
    controller_->MoveFocus(MoveFocusReason::Programmatic);
    char command[256];
    std::snprintf(
        command, sizeof command,
        "xdotool search --sync --name '^kru-engine-host$' windowactivate --sync key --delay 80 "
        "ctrl+plus ctrl+plus ctrl+k a Tab");
    int status = 0;
    gchar* err = nullptr;
    // The window manager may still be busy with the new window: try again briefly.
    for (int attempt = 0; attempt < 3; ++attempt) {
      g_free(err);
      err = nullptr;
      g_spawn_command_line_sync(command, nullptr, &err, &status, nullptr);
      if (status == 0) break;
      g_usleep(500000);
    }
    Result("xdotool-ran", status == 0, std::to_string(status) + " " + (err ? err : ""));
    g_free(err);
    // Keys are processed by the view asynchronously: poll the page.
    g_timeout_add(200, &Host::PollKeys, this);
  }

  // Asks every 200 ms for the page's key log. It is complete when " a" appears and a Next focus
  // move has been seen, or after 75 polls (about 15 seconds). A reply that arrives after Finish
  // does nothing, so results are printed once.
  static gboolean PollKeys(gpointer data) {
    auto* self = static_cast<Host*>(data);
    ++self->polls_;
    self->webview_->ExecuteScript("window.keys.join(' ')", [self](HRESULT,
                                                                  const std::string& json) {
      if (self->finished_) return S_OK;
      const bool complete = json.find(" a") != std::string::npos && self->moveFocusNext_ > 0;
      if (!complete && self->polls_ < 75) return S_OK;
      double zoom = 0;
      self->controller_->get_ZoomFactor(&zoom);
      const bool zoomAllowed = self->scenario_ != "nozoom";
      self->Result("tab-out-of-page-requests-focus-move", self->moveFocusNext_ == 1,
                   std::to_string(self->moveFocusNext_));
      // "a" must be in the log. ctrl+k must not be, because the accelerator handler marked 'K' as
      // handled.
      self->Result("page-got-plain-key", json.find("a") != std::string::npos, json);
      self->Result("handled-accelerator-swallowed", json.find("ctrl+k") == std::string::npos, json);
      // Once per press: keys the page leaves unhandled come back through GTK.
      const auto k = std::count(self->accelerators_.begin(), self->accelerators_.end(), 'K');
      // Counts the key code named plus; two ctrl+plus presses must each produce exactly one
      // KeyDown event, and the single ctrl+k exactly one.
      const auto plus = std::count(self->accelerators_.begin(), self->accelerators_.end(), 0xBBu);
      self->Result("accelerator-event-once-per-press", k == 1 && plus == 2,
                   "K " + std::to_string(k) + ", plus " + std::to_string(plus));
      // After the two ctrl+plus presses the zoom factor must be strictly between 1.2 and 1.3 when
      // zoom is enabled, and exactly 1.0 when "nozoom" turned it off.
      self->Result(zoomAllowed ? "zoom-keys-zoom" : "zoom-keys-ignored",
                   zoomAllowed ? (zoom > 1.2 && zoom < 1.3) : (zoom == 1.0), std::to_string(zoom));
      self->Finish(0);
      return S_OK;
    });
    // The timer keeps running until some reply has called Finish.
    return self->finished_ ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
  }

  // A right click on the page; the engine's menu is a popup window of this process.
  void RightClick() {
    // Converts the point 200,200 inside the layout to screen coordinates, clicks there without
    // waiting for xdotool, and checks for a menu every 250 ms.
    int vx = 0, vy = 0;
    gdk_window_get_origin(gtk_widget_get_window(layout_), &vx, &vy);
    char command[256];
    std::snprintf(command, sizeof command, "xdotool mousemove %d %d click 3", vx + 200, vy + 200);
    g_spawn_command_line_async(command, nullptr);
    g_timeout_add(250, &Host::MenuTick, this);
  }

  // Scans this process's toplevel windows for a visible one whose child is a GtkMenu. Frees the
  // list, but not the windows.
  static bool MenuShown() {
    bool shown = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
      if (gtk_widget_get_visible(GTK_WIDGET(w->data)) && child && GTK_IS_MENU(child)) shown = true;
    }
    g_list_free(windows);
    return shown;
  }

  // "menu-allowed" waits up to 40 ticks (about 10 s) for the menu. "menu" looks for 8 ticks (about
  // 2 s) and passes if none appeared.
  static gboolean MenuTick(gpointer data) {
    auto* self = static_cast<Host*>(data);
    if (self->finished_) return G_SOURCE_REMOVE;
    ++self->ticks_;
    const bool shown = MenuShown();
    const bool allowed = self->scenario_ == "menu-allowed";
    // Allowed: wait for the menu. Not allowed: give it the same time to (not) appear.
    if (!shown && self->ticks_ < (allowed ? 40 : 8)) return G_SOURCE_CONTINUE;
    self->Result(allowed ? "context-menu-shown" : "context-menu-suppressed",
                 allowed ? shown : !shown, "");
    self->Finish(0);
    return G_SOURCE_REMOVE;
  }

  // A file dragged from another window with the mouse, as a person drags it.
  void StartDrag() {
    // A separate toplevel titled "kru-drag-source" that offers a text/uri-list on a button-1 drag
    // as a copy. It is placed at 1000,700; DragTick reads its real origin before dragging.
    source_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(source_), "kru-drag-source");
    gtk_window_set_default_size(GTK_WINDOW(source_), 200, 200);
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(source_), box);
    GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(&Host::OnDragDataGet), nullptr);
    gtk_widget_show_all(source_);
    gtk_window_move(GTK_WINDOW(source_), 1000, 700);
    g_timeout_add(250, &Host::DragTick, this);
  }

  // Supplies the one URI when the drop target asks for the data; the file itself is never opened
  // here.
  static void OnDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                            gpointer) {
    gchar* uris[] = {const_cast<gchar*>("file:///tmp/kru-dropped.txt"), nullptr};
    gtk_selection_data_set_uris(data, uris);
  }

  // Runs every 250 ms. It drags on tick 1, and again on ticks 16 and 32 (about 4 s and 8 s) while
  // neither a drop nor a navigation has arrived. A tick that starts a drag only spawns it and
  // returns, so judging starts on a later tick.
  static gboolean DragTick(gpointer data) {
    auto* self = static_cast<Host*>(data);
    if (self->finished_) return G_SOURCE_REMOVE;
    ++self->ticks_;
    const bool guarded = self->scenario_ == "drop";
    const bool navigated = self->navigations_.size() > 1;
    // On a loaded machine the first drag can start before the window manager has placed
    // the source window: drag again while nothing has arrived.
    const bool nothingYet = !self->dropped_ && !navigated;
    if (self->ticks_ == 1 || (nothingYet && (self->ticks_ == 16 || self->ticks_ == 32))) {
      int sx = 0, sy = 0, vx = 0, vy = 0;
      gdk_window_get_origin(gtk_widget_get_window(self->source_), &sx, &sy);
      gdk_window_get_origin(gtk_widget_get_window(self->layout_), &vx, &vy);
      char command[512];
      // Presses in the source, moves 20 pixels to start the drag, enters the view and moves twice
      // more inside it, then releases after half a second.
      std::snprintf(
          command, sizeof command,
          "sh -c 'xdotool mousemove %d %d mousedown 1 sleep 0.2 mousemove %d %d sleep 0.2 "
          "mousemove %d %d sleep 0.3 mousemove %d %d sleep 0.3 mousemove %d %d sleep 0.5 mouseup "
          "1'",
          sx + 100, sy + 100, sx + 80, sy + 80, vx + 300, vy + 300, vx + 320, vy + 310, vx + 330,
          vy + 320);
      g_spawn_command_line_async(command, nullptr);
      return G_SOURCE_CONTINUE;
    }
    // Wait for the drop, then a little longer for a navigation that should not come.
    if (guarded && self->dropped_ && self->dropSeenAt_ == 0) self->dropSeenAt_ = self->ticks_;
    const bool settled =
        guarded ? (self->dropSeenAt_ != 0 && self->ticks_ > self->dropSeenAt_ + 3) : navigated;
    // Either way it reports after 48 ticks (about 12 s) at the latest.
    if (!settled && self->ticks_ < 48) return G_SOURCE_CONTINUE;
    std::string source;
    self->webview_->get_Source(&source);
    if (guarded) {
      self->Result("drop-reached-page", self->dropped_, "");
      // A guarded drop must reach the page's handler and leave the view on drop.html with no
      // second NavigationStarting.
      self->Result("drop-did-not-navigate", !navigated && source == "file:///drop.html", source);
    } else {
      // Without the guard the engine opens the dropped file: proves the drag happened.
      self->Result("unguarded-drop-navigates", navigated, source);
    }
    self->Finish(0);
    return G_SOURCE_REMOVE;
  }

  // Bounds, cancelled navigation, a killed web process and Close, one after another.
  static gboolean LifecycleTick(gpointer data) {
    // Runs every 100 ms. step_ selects the stage, and each stage waits for its condition or a tick
    // limit, then prints results and resets ticks_. The order is 0, 1, 10, 11, 2, 3, 4, 5, 6, 7,
    // then Finish.
    auto* self = static_cast<Host*>(data);
    if (self->finished_) return G_SOURCE_REMOVE;
    ++self->ticks_;
    switch (self->step_) {
      case 0:
        // Moving step_ past 0 also stops ApplyBounds from undoing these bounds on the next
        // size-allocate.
        self->controller_->put_Bounds(RECT{0, 0, 400, 300});
        self->step_ = 1;
        self->ticks_ = 0;
        break;
      case 1:
        // The reply lands in lastJson_ later, so each tick tests an earlier answer. Example: after
        // the resize the page should report "400x300" as a JSON string.
        self->webview_->ExecuteScript("window.innerWidth + 'x' + window.innerHeight",
                                      [self](HRESULT, const std::string& json) {
                                        self->lastJson_ = json;
                                        return S_OK;
                                      });
        if (self->lastJson_ == "\"400x300\"" || self->ticks_ > 100) {
          self->Result("bounds-size-the-view", self->lastJson_ == "\"400x300\"", self->lastJson_);
          // The page's own full-screen request is made through a host script, which then waits for
          // the event, the property and the GTK window state.
          self->webview_->ExecuteScript("document.documentElement.requestFullscreen(); 1", nullptr);
          self->step_ = 10;
          self->ticks_ = 0;
        }
        break;
      case 10:
      case 11: {
        // The page asks for full screen: the event, the property and the window itself.
        const bool entering = self->step_ == 10;
        // Starts at the opposite of the expected state, so a failed getter leaves the check unmet
        // until the tick limit.
        bool contains = !entering;
        self->webview_->get_ContainsFullScreenElement(&contains);
        const bool windowFull = (gdk_window_get_state(gtk_widget_get_window(self->window_)) &
                                 GDK_WINDOW_STATE_FULLSCREEN) != 0;
        // Expects one full-screen change event after entering and two after leaving.
        if ((contains == entering && windowFull == entering &&
             self->fullScreenChanges_ == (entering ? 1 : 2)) ||
            self->ticks_ > 100) {
          self->Result(entering ? "fullscreen-entered" : "fullscreen-left",
                       contains == entering && windowFull == entering,
                       std::to_string(self->fullScreenChanges_) +
                           (windowFull ? " window full" : " window normal"));
          if (entering) {
            self->webview_->ExecuteScript("document.exitFullscreen(); 1", nullptr);
            self->step_ = 11;
          } else {
            // Reset so step 2 waits for the completion of the cancelled navigation, not an earlier
            // one.
            self->completedCount_ = 0;
            // The "cancel-me" marker makes the NavigationStarting handler cancel this navigation.
            // Step 2 expects OperationCanceled and the view still on keys.html.
            self->webview_->ExecuteScript("location.href = 'keys.html?cancel-me'; 1", nullptr);
            self->step_ = 2;
          }
          self->ticks_ = 0;
        }
        break;
      }
      case 2:
        if (self->completedCount_ > 0 || self->ticks_ > 100) {
          std::string source;
          self->webview_->get_Source(&source);
          self->Result("cancelled-navigation-completes-as-cancelled",
                       !self->lastCompleted_.first &&
                           self->lastCompleted_.second == WebErrorStatus::OperationCanceled,
                       std::to_string(static_cast<int>(self->lastCompleted_.second)));
          self->Result("cancelled-navigation-stays", source == "file:///keys.html", source);
          std::uint32_t pid = 0;
          self->webview_->get_BrowserProcessId(&pid);
          // Killed with SIGKILL when an id is known; the check web-process-id in "page" shows it
          // differs from this process. Step 3 then expects ProcessFailed with RenderProcessExited.
          if (pid != 0) kill(static_cast<pid_t>(pid), SIGKILL);
          self->step_ = 3;
          self->ticks_ = 0;
        }
        break;
      case 3:
        if (self->processFailed_ || self->ticks_ > 100) {
          self->Result(
              "process-failed-raised",
              self->processFailed_ && self->failedKind_ == ProcessFailedKind::RenderProcessExited,
              "");
          // A new web process: the page's direct channel comes anew with it.
          self->readies_ = 0;
          // The reloaded page posts ready again, which raises readies_ and lets step 4 continue.
          self->webview_->Reload();
          self->step_ = 4;
          self->ticks_ = 0;
        }
        break;
      case 4:
        if (self->readies_ > 0 || self->ticks_ > 150) {
          // The probe's channel message sets channelChecked_ and prints channel-after-crash from
          // OnMessage.
          self->webview_->ExecuteScript(kChannelProbe, nullptr);
          self->step_ = 5;
          self->ticks_ = 0;
        }
        break;
      case 5:
        if (self->channelChecked_ || self->ticks_ > 150) {
          // Calls keep going out while the view closes.
          self->webview_->ExecuteScript(kPingFlood, nullptr);
          self->step_ = 6;
          self->ticks_ = 0;
        }
        break;
      case 6:
        // Waits for more than 200 pongs' worth of pings, or 150 ticks, then closes.
        if (self->pings_ > 200 || self->ticks_ > 150) {
          self->Result("calls-in-flight-at-close", self->pings_ > 200,
                       std::to_string(self->pings_));
          self->controller_->Close();
          ComPtr<ICoreWebView2> again;
          // After Close both the controller and the view must refuse calls with E_INVALID_STATE,
          // while the settings object still answers and still has scripts on.
          self->Result("closed-controller-refuses",
                       self->controller_->get_CoreWebView2(again.put()) == E_INVALID_STATE, "");
          self->Result("closed-view-refuses",
                       self->webview_->Navigate("file:///x.html") == E_INVALID_STATE, "");
          bool script = false;
          self->Result("settings-outlive-close",
                       Succeeded(self->settings_->get_IsScriptEnabled(&script)) && script, "");
          self->step_ = 7;
          self->ticks_ = 0;
        }
        break;
      case 7:
        // The main loop runs on a while after the close: replies and channel events that
        // were under way must find nothing freed.
        if (self->ticks_ > 10) {
          self->Finish(0);
          return G_SOURCE_REMOVE;
        }
        break;
    }
    return G_SOURCE_CONTINUE;
  }

  // Public so main can create the window and layout. layout_ hosts the view and gives ApplyBounds
  // its size, and window_ is read for full-screen state.
  GtkWidget* window_ = nullptr;
  GtkWidget* layout_ = nullptr;

 private:
  std::string scenario_;
  std::map<std::string, Resource> files_;
  // Captured when main constructs the Host, on the thread that later runs gtk_main.
  std::thread::id mainThread_ = std::this_thread::get_id();
  // Atomic because PatternStream::Read may increment it from whatever thread the engine reads on.
  std::atomic<int> streamReadsOnMain_{0};
  ComPtr<ICoreWebView2Environment> env_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webview_;
  ComPtr<ICoreWebView2Settings> settings_;
  std::set<std::string> requested_;
  std::string startUri_, topSource_, frameSource_, newWindowUri_, nullSource_, nullMessage_;
  std::vector<std::uint32_t> accelerators_;
  std::vector<std::string> navigations_;
  // Success flag and error status of the latest NavigationCompleted.
  std::pair<bool, WebErrorStatus> lastCompleted_{true, WebErrorStatus::Unknown};
  // ticks_ is shared by the timers of the error-page, menu, drag and lifecycle scenarios. Each
  // scenario starts only one of them, and the lifecycle steps reset it at every stage.
  int completedCount_ = 0, step_ = 0, ticks_ = 0;
  bool processFailed_ = false;
  bool lifecycleStarted_ = false, channelChecked_ = false;
  int readies_ = 0, pings_ = 0;
  ProcessFailedKind failedKind_ = ProcessFailedKind::BrowserProcessExited;
  std::string lastJson_, start_;
  int moveFocusNext_ = 0, messagesSeen_ = 0, fullScreenChanges_ = 0;
  int titleChanges_ = 0, historyChanges_ = 0, contentLoadings_ = 0, sourceChanges_ = 0;
  GtkWidget* source_ = nullptr;
  bool dropped_ = false;
  int dropSeenAt_ = 0;
  bool firstCompleted_ = false, pageDone_ = false, finished_ = false;
  // exitCode_ stays 1 unless Finish sets it. pendingHostChecks_ counts async host checks not yet
  // answered.
  int pendingHostChecks_ = 0, exitCode_ = 1, polls_ = 0;
};

// Builds the in-memory site keyed by relative path. The test font comes from the first of these
// system fonts that reads non-empty. If none does, fonts/test.ttf is absent and the page's font
// check has nothing to load.
std::map<std::string, Resource> Files() {
  std::map<std::string, Resource> f;
  // Assigning through operator[] replaces any earlier entry with the same path.
  auto text = [&](const std::string& path, const std::string& type, const std::string& body) {
    f[path] = {type, Bytes(body)};
  };
  text("index.html", "text/html; charset=utf-8", kIndexPage);
  text("frame.html", "text/html; charset=utf-8", kFramePage);
  text("write.html", "text/html; charset=utf-8", kStorageWrite);
  text("stream.html", "text/html; charset=utf-8", kStreamPage);
  text("read.html", "text/html; charset=utf-8", kStorageRead);
  text("keys.html", "text/html; charset=utf-8", kKeysPage);
  text("drop.html", "text/html; charset=utf-8", kDropPage);
  text("js/harness.js", "text/javascript; charset=utf-8", kHarness);
  // The stylesheet colours #styled and declares TestFont from ../fonts/test.ttf, which resolves to
  // the fonts/test.ttf entry below.
  text("css/site.css", "text/css; charset=utf-8",
       "#styled { color: rgb(1, 2, 3); }\n@font-face { font-family: TestFont; src: "
       "url('../fonts/test.ttf'); }\n");
  text("js/app.js", "text/javascript; charset=utf-8", "window.appLoaded = true;");
  text("js/mod.mjs", "text/javascript; charset=utf-8", "export const value = 7;");
  text("js/worker.js", "text/javascript; charset=utf-8",
       "onmessage = function (e) { postMessage(e.data + 1); };");
  text("js/worker.mjs", "text/javascript; charset=utf-8",
       "import { value } from './mod.mjs'; onmessage = (e) => postMessage(e.data + value - 6);");
  text("js/shared.js", "text/javascript; charset=utf-8",
       "onconnect = function (e) { var p = e.ports[0]; p.onmessage = function (m) { "
       "p.postMessage(m.data + 1); }; };");
  text("data/info.json", "application/json", R"({"answer": 42})");
  f["img/dot.png"] = {"image/png", TinyPng()};
  f["wasm/add.wasm"] = {"application/wasm", kWasmAdd};
  for (const char* font : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                           "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"}) {
    auto bytes = Bytes(test::ReadAll(font));
    if (!bytes.empty()) {
      f["fonts/test.ttf"] = {"font/ttf", std::move(bytes)};
      break;
    }
  }
  return f;
}

}  // namespace

// Arguments are read in key/value pairs. Unknown keys are skipped, a final unpaired argument is
// ignored, and the scenario defaults to "page".
int main(int argc, char** argv) {
  std::string loader, data, scenario = "page";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--loader") loader = argv[i + 1];
    if (key == "--data") data = argv[i + 1];
    if (key == "--scenario") scenario = argv[i + 1];
    if (key == "--out") gOut = std::fopen(argv[i + 1], "w");
  }
  gtk_init(&argc, &argv);
  // Set before the environment is created, so the user data lands in --data. storage-read relies
  // on reusing the folder that storage-write used.
  setenv("WEBVIEW2_USER_DATA_FOLDER", data.c_str(), 1);

  // RTLD_NOW resolves every symbol at load, so an unresolvable loader fails here and is reported
  // as loader-loaded FAIL.
  void* library = dlopen(loader.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(Out(), "RESULT loader-loaded FAIL %s\nDONE\n", dlerror());
    return 1;
  }
  auto create = reinterpret_cast<PFN_CreateCoreWebView2EnvironmentWithOptions>(
      dlsym(library, "CreateCoreWebView2EnvironmentWithOptions"));

  // A real file on disk that pages must not reach with a file://host/ URL.
  auto files = Files();
  const std::string diskPng = data + "/on-disk.png";
  const auto png = TinyPng();
  g_file_set_contents(diskPng.c_str(), reinterpret_cast<const char*>(png.data()),
                      static_cast<gssize>(png.size()), nullptr);
  auto& index = files["index.html"].body;
  std::string page(index.begin(), index.end());
  // The placeholder "@DISK_PNG@" is 10 characters long.
  page.replace(page.find("@DISK_PNG@"), 10, diskPng);
  index.assign(page.begin(), page.end());
  Host host(scenario, std::move(files));
  host.window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(host.window_), "kru-engine-host");
  gtk_window_set_default_size(GTK_WINDOW(host.window_), 800, 600);
  host.layout_ = gtk_layout_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(host.window_), host.layout_);
  // Every new allocation of the layout resizes the view through ApplyBounds.
  g_signal_connect(host.layout_, "size-allocate",
                   G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer h) {
                     static_cast<Host*>(h)->ApplyBounds();
                   }),
                   &host);
  gtk_widget_show_all(host.window_);

  // The control asks for the environment from a worker thread; do the same.
  const CreateEnvironmentCompletedHandler handler = [&host](HRESULT hr,
                                                            ICoreWebView2Environment* env) {
    host.OnEnvironment(hr, env);
    return S_OK;
  };
  HRESULT created = E_FAIL;
  // The environment request is made from a new thread that is joined at once. The handler object
  // lives in main's frame until gtk_main returns.
  std::thread([&] { created = create(nullptr, nullptr, nullptr, &handler); }).join();
  // A failed request prints its own result line and DONE, and exits with 1 before the main loop
  // runs.
  if (Failed(created)) {
    std::fprintf(Out(), "RESULT environment-requested FAIL %d\nDONE\n", created);
    return 1;
  }
  // A 90-second watchdog: if nothing has called Finish by then, it prints host-timeout and ends
  // with code 2.
  g_timeout_add_seconds(
      90,
      +[](gpointer h) -> gboolean {
        static_cast<Host*>(h)->Result("host-timeout", false, "no result in time");
        static_cast<Host*>(h)->Finish(2);
        return G_SOURCE_REMOVE;
      },
      &host);
  gtk_main();
  // 0 when a scenario finished normally, 1 when the environment or controller was missing, 2 on
  // timeout.
  return host.exitCode();
}
