// The client library run by a real JavaScript engine (JavaScriptCore, the
// engine of WebKitGTK) against the real dispatcher: every function posts its
// number, promises settle with their own replies, and the event defaults.

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <set>
#include <string>

#include "bridge_fakes.h"
#include "resources/kru_resources.h"
#include "shared/archive/zip_archive.h"
#include "shared/bridge/browser_external_module.h"

namespace kru::test {
namespace {

// A stand-in for window.chrome.webview: posted messages are queued as JSON
// text, and delivered replies go to every "message" listener.
constexpr const char* kWebviewStub = R"JS(
var window = globalThis;
var __posted = [];
var __settled = [];
window.chrome = { webview: {
  listeners: [],
  addEventListener: function (type, f) { if (type === "message") this.listeners.push(f); },
  removeEventListener: function (type, f) {
    this.listeners = this.listeners.filter(function (g) { return g !== f; });
  },
  postMessage: function (m) { __posted.push(JSON.stringify(m)); }
}};
function __deliver(obj) {
  window.chrome.webview.listeners.slice().forEach(function (f) { f({ data: obj }); });
}
function __track(label, p) {
  p.then(function (v) { __settled.push([label, "resolved", v]); },
         function (e) { __settled.push([label, "rejected", e]); });
}
)JS";

// Each test gets a fresh JavaScriptCore context holding the webview stub and then the embedded
// client library, with the dispatcher wired to fake window and browser and an empty archive.
class ClientLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    context = jsc_context_new();
    // The stub runs first so the library script, evaluated next in the same context, finds window
    // and window.chrome.webview already defined as globals.
    Eval(kWebviewStub);
    const auto js = KruSharedJavascript();
    JSCValue* r = jsc_context_evaluate(context, js.data(), static_cast<gssize>(js.size()));
    // The library's own result is discarded; only an exception after it fails set-up.
    g_clear_object(&r);
    ASSERT_EQ(jsc_context_get_exception(context), nullptr) << "kru.js does not run";
    module.SetMainForm(&window);
    module.SetBrowserForm(&browser);
    module.SetExeZip(&archive);
  }
  void TearDown() override { g_clear_object(&context); }

  // Returns the result as JSON text, or an empty string for undefined or no value; an exception
  // fails the test and is cleared so later evaluations in this context still run.
  std::string Eval(const std::string& code) {
    JSCValue* v = jsc_context_evaluate(context, code.c_str(), static_cast<gssize>(code.size()));
    JSCException* e = jsc_context_get_exception(context);
    std::string out;
    if (e != nullptr) {
      ADD_FAILURE() << "JavaScript error: " << jsc_exception_get_message(e) << " in " << code;
      jsc_context_clear_exception(context);
    } else if (v != nullptr && !jsc_value_is_undefined(v)) {
      char* s = jsc_value_to_json(v, 0);
      out = s ? s : "";
      g_free(s);
    }
    g_clear_object(&v);
    return out;
  }

  // Hands every posted message to the dispatcher and every reply back to the
  // page, like the engine would.
  int Pump() {
    int n = 0;
    for (;;) {
      // The expression yields undefined once the queue is empty, Eval then returns an empty string
      // and the loop stops; otherwise m is the JSON encoding of the queued string, which still
      // needs unwrapping.
      const std::string m = Eval("__posted.length ? __posted.shift() : undefined");
      if (m.empty()) break;
      // Eval returns JSON of the string: unwrap it with the engine itself.
      JSCValue* text = jsc_value_new_from_json(context, m.c_str());
      char* raw = jsc_value_to_string(text);
      module.WebMessageReceived("file:///index.html", "", raw);
      g_free(raw);
      g_clear_object(&text);
      ++n;
    }
    // Replies are delivered only after every posted message has been dispatched, so all promises
    // settle in one batch; each reply is JSON text spliced in as an object literal argument.
    for (const std::string& reply : browser.posted) Eval("__deliver(" + reply + ")");
    browser.posted.clear();
    // Counts dispatched messages, not replies, so calls that get no reply still count.
    return n;
  }

  JSCContext* context = nullptr;
  TZipArchive archive;
  TFakeWindow window;
  TFakeBrowser browser;
  TBrowserExternalModule module;
};

// For each table row the call's first posted message must carry the row's FunctionID, a lowercase
// version-4 UUID, and data equal to the passed arguments or {} when the row takes none.
TEST_F(ClientLibrary, EveryFunctionPostsItsNumberAndItsArguments) {
  for (const auto& f : BridgeFunctions()) {
    const std::string name = f.JavaScriptName;
    const std::string args = f.Args ? "{\"k\":\"v\",\"n\":2}" : "";
    Eval("kru." + name + "(" + args + ")");
    const std::string posted = Eval("JSON.parse(__posted.shift())");
    // Drops any further posts so the next iteration's shift reads that function's own message.
    Eval("__posted.length = 0");
    JSCValue* msg = jsc_value_new_from_json(context, posted.c_str());
    ASSERT_TRUE(msg != nullptr && jsc_value_is_object(msg)) << name << ": " << posted;
    JSCValue* id = jsc_value_object_get_property(msg, "id");
    JSCValue* uuid = jsc_value_object_get_property(msg, "uuid");
    JSCValue* data = jsc_value_object_get_property(msg, "data");
    EXPECT_EQ(jsc_value_to_int32(id), f.FunctionID) << name;
    char* u = jsc_value_to_string(uuid);
    EXPECT_TRUE(g_regex_match_simple(
        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$", u,
        GRegexCompileFlags(0), GRegexMatchFlags(0)))
        << u;
    g_free(u);
    char* d = jsc_value_to_json(data, 0);
    EXPECT_STREQ(d, f.Args ? "{\"k\":\"v\",\"n\":2}" : "{}") << name;
    g_free(d);
    g_clear_object(&id);
    g_clear_object(&uuid);
    g_clear_object(&data);
    g_clear_object(&msg);
  }
  // Nothing outside the table: kru's members besides call and events are the
  // table's functions without a dot and its groups (the part before the dot),
  // and every function of those groups is a row.
  std::set<std::string> members = {"call", "events"};
  std::set<std::string> groups;
  for (const auto& f : BridgeFunctions()) {
    const std::string name = f.JavaScriptName;
    const auto dot = name.find('.');
    members.insert(name.substr(0, dot));
    if (dot != std::string::npos) groups.insert(name.substr(0, dot));
  }
  std::string expectedMembers;
  for (const std::string& m : members) {
    expectedMembers += (expectedMembers.empty() ? "[\"" : ",\"") + m + "\"";
  }
  EXPECT_EQ(Eval("Object.keys(kru).sort()"), expectedMembers + "]");
  // Top-level functions are the members that are neither groups nor call and events; for example
  // members {app, call, events, hello, isRuntime, window} with groups {app, window} give 6 - 2 - 2
  // = 2, then each group's key count is added.
  std::size_t functions = members.size() - groups.size() - 2;
  for (const std::string& g : groups) {
    functions += std::stoul(Eval("Object.keys(kru." + g + ").length"));
  }
  const std::string count = std::to_string(functions);
  EXPECT_EQ(count, std::to_string(BridgeFunctions().size()));
}

// All six calls are posted before one pump; the two hello calls resolve separately and the size
// and title come from the fake window, so each reply settles only the promise with its uuid.
// Sorting by label removes delivery order from the comparison.
TEST_F(ClientLibrary, PromisesSettleWithTheirOwnReplies) {
  // A quote, a backslash and a two-byte UTF-8 character check that the reply's escaping survives
  // the round trip into JavaScript.
  window.caption = "Caption \"quoted\" \\ \xc3\xa9";
  Eval("__track('hello', kru.hello())");
  Eval("__track('isRuntime', kru.isRuntime())");
  Eval("__track('nav', kru.app.navigate({}))");
  Eval("__track('title', kru.window.getTitle())");
  Eval("__track('size', kru.window.getSize())");
  Eval("__track('hello2', kru.hello())");
  EXPECT_EQ(Pump(), 6);
  const std::string settled =
      Eval("__settled.sort(function (a, b) { return a[0] < b[0] ? -1 : 1; })");
  EXPECT_EQ(settled,
            "[[\"hello\",\"resolved\",\"2025.20\"],[\"hello2\",\"resolved\",\"2025.20\"],"
            "[\"isRuntime\",\"resolved\",true],[\"nav\",\"rejected\",\"Missing url\"],"
            "[\"size\",\"resolved\",{\"top\":60,\"left\":50,\"width\":800,\"height\":600}],"
            "[\"title\",\"resolved\",\"Caption \\\"quoted\\\" \\\\ \xc3\xa9\"]]");
}

// setBorder is dispatched (the border changes) yet posts no reply, and fileExists without data
// settles nothing; deliveries with a foreign uuid, a plain string or null settle nothing and raise
// no exception, since Eval would fail the test.
TEST_F(ClientLibrary, CallsWithoutReplyStayPendingAndOthersIgnoreForeignMessages) {
  Eval("__track('border', kru.window.setBorder({border: 'none'}))");
  Eval("__track('missingData', kru.files.fileExists())");
  Eval("__deliver({uuid: 'not-ours', success: true, result: 1})");
  Eval("__deliver('plain text')");
  Eval("__deliver(null)");
  Pump();
  EXPECT_EQ(Eval("__settled.length"), "0");
  EXPECT_EQ(window.border, TBridgeBorder::None);
}

// The default onCloseQuery posts a message that raises OnAppCloseRequest once per call; the menu,
// tray and notification defaults post nothing.
TEST_F(ClientLibrary, EventDefaults) {
  int closeRequests = 0;
  module.OnAppCloseRequest = [&](TBrowserExternalModule&) { ++closeRequests; };
  Eval("kru.events.onCloseQuery();");
  Pump();
  EXPECT_EQ(closeRequests, 1);
  Eval(
      "kru.events.onMainMenuItemClick(\"3\"); kru.events.onTrayMenuItemClick(\"4\");"
      "kru.events.onTrayIconClick(); kru.events.onNotificationClick(\"n\");");
  EXPECT_EQ(Eval("__posted.length"), "0");
  // A page keeps the window open by replacing the handler.
  Eval("kru.events.onCloseQuery = function () {};");
  Eval("kru.events.onCloseQuery();");
  Pump();
  EXPECT_EQ(closeRequests, 1);
}

// 2000 outstanding calls all resolve, and afterwards exactly one message listener is registered on
// the webview.
TEST_F(ClientLibrary, ManyCallsAtOnceEachGetTheirReply) {
  Eval("for (var i = 0; i < 2000; i++) __track(i, kru.hello());");
  EXPECT_EQ(Pump(), 2000);
  EXPECT_EQ(Eval("__settled.length"), "2000");
  EXPECT_EQ(Eval("__settled.every(function (s) { return s[1] === 'resolved'; })"), "true");
  EXPECT_EQ(Eval("window.chrome.webview.listeners.length"), "1");
}

// The embedded script text is more than 1000 bytes and mentions window.kru.
TEST(ClientLibraryText, IsEmbedded) {
  const auto js = KruSharedJavascript();
  EXPECT_GT(js.size(), 1000u);
  EXPECT_NE(js.find("window.kru"), std::string_view::npos);
}

}  // namespace
}  // namespace kru::test
