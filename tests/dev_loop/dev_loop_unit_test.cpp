// The pieces of the development loop without a window: a project folder read as the
// archive, navigations with and without App/HistoryFallback, granted origins, the owner
// check of a development server, the terminal lines of the relayed console, and which
// changes of a project reload the page under kestrune run.

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/folder_watch.h"
#include "platform/system/listening_sockets.h"
#include "runtime/dev_reload.h"
#include "shared/archive/zip_archive.h"
#include "shared/bridge/browser_external_module.h"
#include "shared/browser/app_request.h"
#include "shared/browser/console_relay.h"
#include "support/files.h"

namespace kru {
namespace {

namespace fs = std::filesystem;
using namespace test;

std::string Body(const TAppResponse& r) {
  return std::string(r.Content.begin(), r.Content.end());
}

class FolderArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteAll(tmp_ / "project" / "kru.ini", "[App]\nID=x\n");
    WriteAll(tmp_ / "project" / "dist" / "index.html", "start page");
    WriteAll(tmp_ / "project" / "dist" / "Assets" / "App.js", "script");
    WriteAll(tmp_ / "secret.txt", "outside");
    fs::create_symlink(tmp_ / "secret.txt", tmp_ / "project" / "dist" / "leak.txt");
    WriteAll(tmp_ / "engine.so", "engine");
    zip_.OpenFolder((tmp_ / "project").string(),
                    {{"WebView2LoaderWin64.dll", (tmp_ / "engine.so").string()}});
    source_.HandleRequests = true;
    source_.ExeZip = &zip_;
    source_.AppDirName = "dist";
    source_.IndexHtml = "index.html";
  }
  TTempDir tmp_{"kru-dev-loop-unit"};
  TZipArchive zip_;
  TAppRequestSource source_;
};

TEST_F(FolderArchive, ReadsEntriesLikeTheArchive) {
  std::string text;
  zip_.ExtractToStream("KRU.INI", text);
  EXPECT_EQ(text, "[App]\nID=x\n");
  EXPECT_GE(zip_.FindFile("dist/assets/app.js"), 0) << "names are found without regard to case";
  EXPECT_GE(zip_.FindFile("WebView2LoaderWin64.dll"), 0);
  for (const char* name : {"dist/leak.txt", "dist/../../secret.txt", "dist//index.html", "dist",
                           "dist/./index.html", "missing"})
    EXPECT_EQ(zip_.FindFile(name), -1) << name;
  // Changes show at once.
  WriteAll(tmp_ / "project" / "dist" / "index.html", "edited");
  TBytes bytes;
  EXPECT_TRUE(zip_.TryExtractToStream("dist/index.html", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "edited");
}

TEST_F(FolderArchive, NavigationsWithAndWithoutHistoryFallback) {
  struct TCase {
    const char* Uri;
    bool Fallback;
    int Status;
    const char* Body;  // part of it
  };
  const TCase cases[] = {
      {"file:///", false, 200, "start page"},
      {"file:///index.html", false, 200, "start page"},
      {"file:///assets/app.js", false, 200, "script"},
      {"file:///users/7", false, 404, "Not found"},
      {"file:///users/7", true, 200, "start page"},
      {"file:///about?tab=2", true, 200, "start page"},
      {"file:///missing.png", true, 404, "Not found"},
      {"file:///<b>x", false, 404, "&lt;b&gt;x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Uri) + (c.Fallback ? " with" : " without") + " fallback");
    source_.HistoryFallback = c.Fallback;
    const auto answer = ResolveAppNavigation(c.Uri, source_);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->StatusCode, c.Status);
    EXPECT_NE(Body(*answer).find(c.Body), std::string::npos) << Body(*answer);
  }
  // Sub-resources keep the engine's own 404, and other schemes stay unanswered.
  EXPECT_FALSE(ResolveAppRequest("file:///users/7", source_).has_value());
  EXPECT_FALSE(ResolveAppNavigation("https://example.com/", source_).has_value());
}

TEST(GrantedOrigin, OnlyTheExactWebOrigin) {
  struct TCase {
    const char* Url;
    const char* Origin;
  };
  const TCase cases[] = {
      {"http://127.0.0.1:5173/index.html", "http://127.0.0.1:5173"},
      {"HTTP://LocalHost:5173/", "http://localhost:5173"},
      {"https://example.com:443/a", "https://example.com"},
      {"http://user@127.0.0.1:5173/", ""},
      {"file:///index.html", ""},
      {"kru-app://app/index.html", ""},
      {"null", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(UrlOrigin(c.Url), c.Origin) << c.Url;

  TBrowserExternalModule module;
  module.SetGrantedOrigin(UrlOrigin("http://127.0.0.1:5173/"));
  EXPECT_TRUE(module.HasNativeAccess("http://127.0.0.1:5173/page"));
  EXPECT_TRUE(module.HasNativeAccess("file:///index.html"));
  for (const char* other : {"http://127.0.0.1:5174/", "http://127.0.0.1:5173.evil.test/",
                            "https://127.0.0.1:5173/", "null", ""})
    EXPECT_FALSE(module.HasNativeAccess(other)) << other;
}

// The owner check behind --url: which hosts are this computer's loopback, and the kernel's
// tables read for sockets of ours listening on IPv4 and IPv6 loopback.
TEST(DevServerOwner, LoopbackHostsAndListenerOwners) {
  for (const char* host :
       {"localhost", "LocalHost", "127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"})
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  for (const char* host : {"example.com", "localhost.example.com", "10.0.0.1", "0.0.0.0",
                           "::", "::ffff:10.0.0.1", "128.0.0.1", ""})
    EXPECT_FALSE(IsLoopbackHost(host)) << host;

  struct TListener {
    int Family;
    const char* Address;
  };
  for (const TListener& l : {TListener{AF_INET, "127.0.0.1"}, TListener{AF_INET6, "::1"},
                             TListener{AF_INET, "0.0.0.0"}}) {
    const int fd = socket(l.Family, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_storage address{};
    socklen_t size = 0;
    if (l.Family == AF_INET) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
      v4->sin_family = AF_INET;
      inet_pton(AF_INET, l.Address, &v4->sin_addr);
      size = sizeof(sockaddr_in);
    } else {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
      v6->sin6_family = AF_INET6;
      inet_pton(AF_INET6, l.Address, &v6->sin6_addr);
      size = sizeof(sockaddr_in6);
    }
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0) << l.Address;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::uint16_t port =
        ntohs(l.Family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                  : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    // Bound but not listening yet: nobody answers on the port.
    EXPECT_TRUE(LoopbackListenerOwners(port).empty()) << l.Address;
    ASSERT_EQ(listen(fd, 1), 0);
    EXPECT_EQ(LoopbackListenerOwners(port), std::vector<unsigned>{OwnUserId()}) << l.Address;
    close(fd);
  }
}

TEST(ConsoleRelay, TerminalLines) {
  EXPECT_EQ(ConsoleLineFor("kru-console\nconsole.error\nkru-app://app/main.js\n2\nboom 42"),
            "console.error file:///main.js:2: boom 42");
  EXPECT_EQ(ConsoleLineFor("kru-console\nconsole.log\n\n0\nno place"), "console.log: no place");
  EXPECT_EQ(ConsoleLineFor("kru-console\nconsole.log\nx.js\n1\nbell\x1b[31m"),
            "console.log x.js:1: bell?[31m");
  EXPECT_EQ(ConsoleLineFor("{\"id\":10001}"), "");
  EXPECT_EQ(ConsoleLineFor("kru-console\nshort"), "");
  // Another site's frame names its origin and cannot start a line of its own.
  EXPECT_EQ(ConsoleLineFor("kru-console\nconsole.log\nhttps://ads.example/a.js\n3\n"
                           "hi\nconsole.error file:///main.js:1: forged\r\x1b[2K",
                           "https://ads.example"),
            "[https://ads.example] console.log https://ads.example/a.js:3: hi\\nconsole.error "
            "file:///main.js:1: forged??[2K");
  EXPECT_EQ(ConsoleLineFor("kru-console\nconsole.log\n\n0\ntwo\nlines", "null\nx"),
            "[null\\nx] console.log: two\\nlines");
  // The application's own lines keep their line breaks.
  EXPECT_EQ(ConsoleLineFor("kru-console\nconsole.log\n\n0\ntwo\nlines"), "console.log: two\nlines");
}

TEST(DevReload, EditorTempNames) {
  const struct {
    const char* Name;
    bool Temp;
  } cases[] = {{"main.js", false},   {"index.html", false}, {"4913.js", false},
               {"#", false},         {"main.js~", true},    {".main.js.swp", true},
               {".#main.js", true},  {"#main.js#", true},   {"4913", true},
               {"bundle.tmp", true}, {"main.js.swx", true}, {".hidden", true}};
  for (const auto& c : cases) EXPECT_EQ(IsEditorTempName(c.Name), c.Temp) << c.Name;
}

// Runs the main loop for `ms` milliseconds.
void RunLoop(unsigned ms) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add(
      ms, [](gpointer l) { return g_main_loop_quit(static_cast<GMainLoop*>(l)), G_SOURCE_REMOVE; },
      loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

void Pause(unsigned ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A watch may end itself from its callback (the runtime watches a new output folder that
// way): the report that ended it, and the ones that were to follow, touch it no more.
TEST(FolderWatch, MayEndItselfFromItsCallback) {
  TTempDir tmp{"kru-folder-watch"};
  WriteAll(tmp / "root" / "sub" / "a.txt", "1");
  WriteAll(tmp / "root" / "b.txt", "1");
  int reports = 0;
  std::unique_ptr<TFolderWatch> watch =
      std::make_unique<TFolderWatch>((tmp / "root").string(), true, [&](const std::string&) {
        ++reports;
        watch.reset();
      });
  RunLoop(100);
  fs::remove_all(tmp / "root");
  RunLoop(500);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(watch, nullptr);
}

// What a project's changes reload, with the real file watches: each step's reloads and the
// names they carry.
class DevReloadSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteAll(project_ / "kru.ini", "[App]\n");
    WriteAll(project_ / "dist" / "index.html", "1");
    WriteAll(project_ / "dist" / "assets" / "app.js", "1");
    WriteAll(project_ / "src" / "main.ts", "1");
    reload_ = std::make_unique<TDevReload>(
        project_.string(), "dist", "index.html",
        [this](const std::vector<std::string>& changed) { reloads_.push_back(changed); });
    RunLoop(100);
  }
  // The reloads that `step` brings, once things have settled.
  std::vector<std::vector<std::string>> After(const std::function<void()>& step) {
    reloads_.clear();
    step();
    RunLoop(800);
    return reloads_;
  }

  TTempDir tmp_{"kru-dev-reload"};
  fs::path project_ = tmp_ / "project";
  std::vector<std::vector<std::string>> reloads_;
  std::unique_ptr<TDevReload> reload_;
};

TEST_F(DevReloadSteps, SourcesAndEditorFilesReloadNothing) {
  EXPECT_TRUE(After([&] {
                WriteAll(project_ / "src" / "main.ts", "2");
                WriteAll(project_ / "index.html", "source page");
                WriteAll(project_ / "dist" / ".index.html.swp", "x");
                WriteAll(project_ / "dist" / "index.html~", "x");
                WriteAll(project_ / "dist" / "4913", "x");
                fs::remove(project_ / "dist" / "4913");
                WriteAll(project_ / "dist" / "assets" / "#app.js#", "x");
                WriteAll(project_ / "dist" / ".#app.js", "x");
                WriteAll(project_ / "dist" / "bundle.tmp", "x");
              }).empty());
}

TEST_F(DevReloadSteps, OneReloadPerBurstNamingRealFilesOnly) {
  // An editor saving through a temporary file renamed over the real one.
  auto reloads = After([&] {
    WriteAll(project_ / "dist" / "app.js.tmp", "2");
    fs::rename(project_ / "dist" / "app.js.tmp", project_ / "dist" / "app.js");
  });
  ASSERT_EQ(reloads.size(), 1u);
  EXPECT_EQ(reloads[0], std::vector<std::string>{"dist/app.js"});

  // A build emptying its output and writing it again over ~200 ms.
  reloads = After([&] {
    fs::remove(project_ / "dist" / "index.html");
    fs::remove_all(project_ / "dist" / "assets");
    for (int i = 0; i < 4; ++i) {
      Pause(50);
      WriteAll(project_ / "dist" / "assets" / ("chunk" + std::to_string(i) + ".js"), "2");
    }
    WriteAll(project_ / "dist" / "index.html", "2");
  });
  ASSERT_EQ(reloads.size(), 1u);
  EXPECT_EQ(reloads[0].front(), "dist/index.html");
  // Files written into the new folder before its watch began are found by listing it, in the
  // folder's order: under load that can be all four.
  std::vector<std::string> names = reloads[0];
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dist/assets", "dist/assets/chunk0.js",
                                             "dist/assets/chunk1.js", "dist/assets/chunk2.js",
                                             "dist/assets/chunk3.js", "dist/index.html"}))
      << ::testing::PrintToString(reloads[0]);

  reloads = After([&] { WriteAll(project_ / "kru.ini", "[App]\nName=x\n"); });
  ASSERT_EQ(reloads.size(), 1u);
  EXPECT_EQ(reloads[0], std::vector<std::string>{"kru.ini"});
}

// A gap longer than the settling time with the start page gone still gives one reload, once
// the start page is back.
TEST_F(DevReloadSteps, WaitsForTheStartPage) {
  const auto reloads = After([&] {
    fs::remove(project_ / "dist" / "index.html");
    RunLoop(TDevReload::kSettleMs * 3);
    WriteAll(project_ / "dist" / "assets" / "app.js", "2");
    WriteAll(project_ / "dist" / "index.html", "2");
  });
  ASSERT_EQ(reloads.size(), 1u);
  EXPECT_EQ(reloads[0].front(), "dist/index.html");
}

// The output folder removed and made again is watched afresh.
TEST_F(DevReloadSteps, OutputFolderMadeAgainIsWatched) {
  auto reloads = After([&] {
    fs::remove_all(project_ / "dist");
    RunLoop(50);
    WriteAll(project_ / "dist" / "index.html", "2");
  });
  EXPECT_EQ(reloads.size(), 1u);
  reloads = After([&] { WriteAll(project_ / "dist" / "assets" / "later.js", "3"); });
  ASSERT_EQ(reloads.size(), 1u);
  EXPECT_EQ(reloads[0].back(), "dist/assets/later.js");
}

}  // namespace
}  // namespace kru
