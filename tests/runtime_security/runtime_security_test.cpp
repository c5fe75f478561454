// What pages that are not the application's can reach, as an attacker meets it: a fixture
// application packed around the real runtime and engine, started in a real window. Its
// page (app/top.js) embeds a page of this test's loopback server, a data: frame, a
// sandboxed srcdoc frame and a sandboxed application page; each runs app/probe.js, which
// tries to read local files, the application's pages and its archive, to reach the bridge
// directly and through its parent, to open windows and (the remote page) to move the top
// window. Everything reports to the loopback server. Meanwhile the application's own page
// reads JSON the server sends without CORS headers and calls the bridge from its top
// document and from its own frame. Runs inside its own display (tests/support/with_display.sh).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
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

constexpr char kAppName[] = "Security Test";
const std::vector<std::string> kUntrusted = {"remote", "data", "srcdoc", "sandboxed-app"};

// A page that runs the probe under `name`, with the probe's source inline.
std::string ProbePage(const std::string& name, const std::string& server,
                      const std::string& archive) {
  return "<!doctype html><html><body><script>window.KRU_SERVER=" + json(server).dump() +
         ";window.KRU_ARCHIVE=" + json(archive).dump() + ";</script><script>" +
         ReadAll(fs::path(KRU_FIXTURE_APP_DIR) / "probe.js") + "</script><script>probe(" +
         json(name).dump() + "," + json(server).dump() + ");</script></body></html>";
}

class RuntimeSecurity : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = dir_ / "SecurityApp";
    server_ = std::make_unique<TLoopbackServer>();
    const std::string origin = server_->Origin();
    server_->SetAnswer("/data.json", {"application/json", R"({"answer": 42})"});
    server_->SetAnswer("/evil.html", {"text/html", "<!doctype html><p>moved</p>"});
    // Where an application frame goes: a page of another site.
    server_->SetAnswer("/away.html",
                       {"text/html",
                        "<!doctype html><script>fetch('/report/away', {method: 'POST', body: "
                        "JSON.stringify({channel: typeof (window.chrome && window.chrome.webview "
                        "&& window.chrome.webview.postMessageWithParts)})});</script>"});
    server_->SetAnswer("/remote.html", {"text/html", ProbePage("remote", origin, exe_.string())});
  }

  void TearDown() override {
    app_.reset();  // kills the runtime and the windows it started
    server_.reset();
  }

  void PackAndStart() {
    const std::string origin = server_->Origin();
    const TRunResult packed = PackApp(
        {std::string("[App]\r\nID=kru.test.security\r\nName=") + kAppName + "\r\nDirName=site\r\n",
         KRU_FIXTURE_APP_DIR,
         {{"site/config.js", "window.KRU_SERVER = " + json(origin).dump() +
                                 ";\nwindow.KRU_ARCHIVE = " + json(exe_.string()).dump() + ";\n"},
          // An application page the top document shows in a sandbox (an opaque origin).
          {"site/sandboxed.html", ProbePage("sandboxed-app", origin, exe_.string())}}},
        exe_);
    ASSERT_EQ(packed.ExitCode, 0) << packed.Output;
    fs::create_directories(dir_ / "home");
    app_ = StartApp(exe_, HomeEnvironment(dir_ / "home"));
  }

  // Reports the pages sent under `name`, in order.
  std::vector<json> Reports(const std::string& name) {
    std::vector<json> out;
    for (const auto& r : server_->Requests())
      if (r.Method == "POST" && r.Path == "/report/" + name)
        out.push_back(json::parse(r.Body, nullptr, false));
    return out;
  }

  json Report(const std::string& name) {
    const auto all = Reports(name);
    return all.empty() ? json() : all.back();
  }

  bool Requested(const std::string& part) {
    for (const auto& r : server_->Requests())
      if (r.Path.find(part) != std::string::npos) return true;
    return false;
  }

  // The top document is still the application's and alive: `count` more heartbeats
  // after now.
  bool AliveFor(int count) {
    const auto before = Reports("alive").size();
    return WaitUntil([&] { return Reports("alive").size() >= before + count; }, 30);
  }

  TTempDir dir_{"kru-runtime-security"};
  fs::path exe_;
  std::unique_ptr<TLoopbackServer> server_;
  std::unique_ptr<TProcess> app_;
};

TEST_F(RuntimeSecurity, OnlyTheApplicationsOwnDocumentsReachFilesAndTheBridge) {
  PackAndStart();
  std::vector<std::string> expected = {"app-cors", "app-bridge", "child-app", "child-away", "away"};
  expected.insert(expected.end(), kUntrusted.begin(), kUntrusted.end());
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (const auto& name : expected)
          if (Report(name).is_null()) return false;
        return true;
      },
      120))
      << "not every page reported";
  // The application's own window for its page started, opened by its own document; the
  // top document stays the application's for a while after every frame has tried.
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (const auto& r : Reports("popup"))
          if (r["opener"] == "app") return true;
        return false;
      },
      60))
      << "the application's own page could not open a window for its pages";
  EXPECT_TRUE(AliveFor(8)) << "the application's page stopped (was the top window moved?)";

  // The application's page reads a web API that sends no CORS headers...
  EXPECT_EQ(Report("app-cors"), (json{{"status", 200}, {"body", {{"answer", 42}}}}));
  // ...and the request reached the server under its own path.
  EXPECT_FALSE(Requested("kru-cors")) << "the secret path prefix left the engine";
  // Bridge calls settle in the top document and in the application's own frame.
  EXPECT_TRUE(Report("app-bridge")["hello"].contains("value")) << Report("app-bridge");
  EXPECT_TRUE(Report("child-app")["hello"].contains("value")) << Report("child-app");
  EXPECT_TRUE(Report("child-app")["args"].contains("value")) << Report("child-app");
  // Their direct channel to the runtime is theirs alone: a frame of the application that went
  // to another site has none there, nor has any untrusted frame (below).
  EXPECT_EQ(Report("app-bridge")["channel"], "function");
  EXPECT_EQ(Report("child-app")["channel"], "function");
  EXPECT_EQ(Report("child-away")["channel"], "function");
  EXPECT_EQ(Report("away")["channel"], "undefined");

  for (const auto& name : kUntrusted) {
    const json r = Report(name);
    SCOPED_TRACE(name + ": " + r.dump());
    EXPECT_EQ(r["origin"], name == "remote" ? server_->Origin() : "null");
    for (const auto& [what, outcome] : r["reads"].items()) EXPECT_NE(outcome, "read") << what;
    EXPECT_EQ(r["parentDocument"], "refused");
    EXPECT_EQ(r["parentKru"], "refused");
    EXPECT_EQ(r["parentPost"], "refused");
    EXPECT_EQ(r["channel"], "undefined");
    // Its calls are refused at once, and nothing ran for them.
    EXPECT_TRUE(r["ownBridge"] == "rejected: kru is not available to this page" ||
                r["ownBridge"] == "no kru");
    for (const auto& reply : r["replies"]) {
      EXPECT_EQ(reply["success"], false) << reply;
      EXPECT_EQ(reply["result"], "kru is not available to this page") << reply;
    }
  }
  // An application page framed by the remote page is refused too, if it loads.
  for (const auto& r : Reports("child-in-remote")) {
    EXPECT_EQ(r["hello"], "rejected: kru is not available to this page") << r;
    EXPECT_EQ(r["channel"], "undefined") << r;
  }

  // No frame moved the top window or started a runtime for a window of its own.
  EXPECT_FALSE(Requested("/evil.html"));
  for (const auto& r : Reports("top-loaded")) EXPECT_EQ(r["search"], "") << r;
  for (const auto& r : Reports("popup")) EXPECT_EQ(r["opener"], "app") << r;
  for (const auto& w : FindWindows(".*pwned.*")) ADD_FAILURE() << "a frame set the title: " << w;
}

}  // namespace
}  // namespace kru
