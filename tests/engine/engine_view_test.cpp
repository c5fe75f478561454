// The real engine in a real window: runs the test host (which loads the engine
// library like the runtime does) and checks what the page and the host report.
// Runs inside tests/support/with_display.sh.
#include <dlfcn.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/webview2.h"
#include "support/files.h"

namespace {

struct HostRun {
  std::map<std::string, std::pair<bool, std::string>> results;
  bool done = false;
  std::string output;
};

// Runs the host binary once and collects its report. It copies this process's environment, sets
// the browser-argument variable only in that copy, waits for the host to exit and then parses the
// results file the host wrote. The exit status is collected but not consulted, so the verdict
// comes only from the file's lines.
HostRun RunHost(const std::string& scenario, const std::string& dataDir, const char* browserArgs,
                const std::string& loader = KRU_ENGINE_LOADER) {
  // The results file sits inside the per-test data directory, so runs that use separate temp
  // directories never read each other's reports.
  const std::string out = dataDir + "/host-results.txt";
  // The spawn uses G_SPAWN_DEFAULT, so no PATH search is done and argv[0] must be the host's full
  // path as given by KRU_ENGINE_HOST.
  std::vector<std::string> args = {KRU_ENGINE_HOST, "--loader", loader,  "--data", dataDir,
                                   "--scenario",    scenario,   "--out", out};
  std::vector<char*> argv;
  // The char pointers point into the strings held by args, which stays alive until this function
  // returns and so outlasts the spawn.
  for (auto& a : args) argv.push_back(a.data());
  // g_spawn_sync needs argv to end with a null pointer.
  argv.push_back(nullptr);
  gchar** env = g_get_environ();
  // Passing TRUE overwrites any value inherited from the test's own environment, so each run sees
  // exactly the arguments it was given.
  env = g_environ_setenv(env, "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", browserArgs, TRUE);
  gint status = 0;
  HostRun run;
  // No pipes: only the host's own end is waited for, not the engine processes it leaves.
  g_spawn_sync(nullptr, argv.data(), env, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr,
               &status, nullptr);
  // g_environ_setenv returns a possibly reallocated array, and that returned array is the one
  // freed here.
  g_strfreev(env);
  gchar* text = nullptr;
  // If the host wrote nothing, text stays null and output becomes empty. Then done stays false and
  // ExpectAllPass reports the run with no results.
  g_file_get_contents(out.c_str(), &text, nullptr, nullptr);
  run.output = text ? text : "";
  g_free(text);
  std::istringstream lines(run.output);
  std::string line;
  // Each line is read on its own. Any line that is exactly DONE marks a complete run, and any
  // other line that does not start with the RESULT prefix is ignored.
  while (std::getline(lines, line)) {
    if (line == "DONE") run.done = true;
    // rfind with position 0 only matches at the start of the line, so this acts as a starts-with
    // test.
    if (line.rfind("RESULT ", 0) != 0) continue;
    // The 7 skips the seven characters of "RESULT ". For example "RESULT style PASS sheet applied"
    // gives name "style", verdict "PASS" and detail " sheet applied", with the leading space kept.
    std::istringstream fields(line.substr(7));
    std::string name, verdict, detail;
    fields >> name >> verdict;
    std::getline(fields, detail);
    // Only the exact word PASS counts as passing. If a name appears twice, the later line wins.
    run.results[name] = {verdict == "PASS", detail};
  }
  return run;
}

using kru::test::TTempDir;

// Fails the test unless the host reached DONE, every listed check was reported and passed, and
// every reported check passed as well.
void ExpectAllPass(const HostRun& run, const std::vector<std::string>& names) {
  // ASSERT_TRUE returns only from this helper, not from the calling test. The dump of the output
  // shows how far the host got.
  ASSERT_TRUE(run.done) << run.output;
  for (const auto& name : names) {
    auto it = run.results.find(name);
    // A listed check the host never reported is a failure of its own, and the loop goes on to the
    // other names.
    if (it == run.results.end()) {
      ADD_FAILURE() << "no result for " << name << "\n" << run.output;
      continue;
    }
    EXPECT_TRUE(it->second.first) << name << ":" << it->second.second;
  }
  // This second pass catches checks the host reported that the caller did not list. A listed check
  // that failed is reported by both loops.
  for (const auto& [name, result] : run.results)
    EXPECT_TRUE(result.first) << name << ":" << result.second;
}

// These are the checks the page scenario must report. Any extra ones the host reports must also
// pass, because of the second loop in ExpectAllPass.
const std::vector<std::string> kPageChecks = {"environment-created",
                                              "environment-version",
                                              "controller-created",
                                              "devtools-receiver-unsupported",
                                              "first-navigation-completed",
                                              "source-is-file-uri",
                                              "navigation-starting-file-uri",
                                              "document-script-first",
                                              "style",
                                              "script",
                                              "module-script",
                                              "image",
                                              "absolute-file-image",
                                              "fetch-json",
                                              "absolute-file-fetch",
                                              "missing-is-404",
                                              "file-url-with-host-refused",
                                              "font",
                                              "wasm-streaming",
                                              "worker",
                                              "module-worker",
                                              "shared-worker",
                                              "post-json-round-trip",
                                              "post-string-from-host",
                                              "post-invalid-json-rejected",
                                              "frame-posted",
                                              "null-frame-posted",
                                              "confirm-accepted-by-host",
                                              "prompt-answered-by-host",
                                              "geolocation-permission",
                                              "window-open-stays",
                                              "execute-script-json",
                                              "execute-script-throw-null",
                                              "capture-preview-png",
                                              "message-source-top",
                                              "message-source-frame",
                                              "null-source-message-cut",
                                              "new-window-requested",
                                              "requests-seen-as-file-uris",
                                              "navigation-starting-top-only",
                                              "web-process-id",
                                              "document-events"};

// Web security on (nothing given) and the project's default arguments.
class PageInEngine : public ::testing::TestWithParam<const char*> {};

// Each parameter gets its own temp data directory and its own host process.
TEST_P(PageInEngine, EveryPageFeatureWorks) {
  TTempDir data("kru-engine");
  ExpectAllPass(RunHost("page", data.Path().string(), GetParam()), kPageChecks);
}

// The same checks must pass with no extra browser arguments, with the project's default set, and
// with web security disabled.
INSTANTIATE_TEST_SUITE_P(
    BrowserArguments, PageInEngine,
    ::testing::Values(
        "",
        "--disable-logging --disable-features=RendererCodeIntegrity "
        "--enable-features=msSpeechRecognition --autoplay-policy=no-user-gesture-required",
        "--disable-web-security"));

// Both runs share one data directory but use two separate host processes. The read run can only
// pass if the first run's storage was kept on disk between processes.
TEST(EngineStorage, LocalStorageAndIndexedDbSurviveARestart) {
  TTempDir data("kru-engine");
  ExpectAllPass(RunHost("storage-write", data.Path().string(), ""), {"storage-written"});
  ExpectAllPass(RunHost("storage-read", data.Path().string(), ""),
                {"local-storage-persisted", "indexeddb-persisted"});
}

// Response bodies the engine pulls piece by piece: read off the main thread, the
// request's Range header in, 206 with its headers out, a failing read fails the load.
TEST(EngineStreams, LazyBodiesRangesAndFailures) {
  TTempDir data("kru-engine");
  ExpectAllPass(
      RunHost("stream", data.Path().string(), ""),
      {"stream-whole", "stream-range", "stream-failure-fails-load", "stream-read-off-main-thread"});
}

// The start-up extracts the library under its packed name into the per-application
// folder; the web process side must come from that one file, and no other library found
// in that folder reaches the web processes.
TEST(EngineStorage, LoaderWorksUnderItsPackedNameAndAloneInWebProcesses) {
  TTempDir data("kru-engine");
  // The copied loader and the planted library are placed under app/Win64 inside the temp
  // directory, and that folder is passed to the host as its data directory.
  const std::string win64 = data.Path().string() + "/app/Win64";
  const std::string planted = win64 + "/kru-webext/planted.so";
  // Creates the kru-webext folder and any missing parents, readable only by the owner, before
  // files are copied into it.
  g_mkdir_with_parents((win64 + "/kru-webext").c_str(), 0700);
  const std::string loader = win64 + "/WebView2LoaderWin64.dll";
  // The built loader and the planted library are copied byte for byte to their new names. If a
  // read or write fails, the ASSERT ends the test before the host is run.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{KRU_ENGINE_LOADER, loader},
                                 {KRU_PLANTED_EXTENSION, planted}}) {
    gchar* bytes = nullptr;
    gsize size = 0;
    ASSERT_TRUE(g_file_get_contents(from.c_str(), &bytes, &size, nullptr));
    ASSERT_TRUE(g_file_set_contents(to.c_str(), bytes, static_cast<gssize>(size), nullptr));
    g_free(bytes);
  }
  // The fourth argument makes the host load the copied loader under its packed name instead of the
  // build output.
  ExpectAllPass(RunHost("storage-write", win64, "", loader), {"storage-written"});
  // The test passes only if no file named planted.so.loaded exists after the run, which is how it
  // checks that the planted library never ran in a web process.
  EXPECT_FALSE(g_file_test((planted + ".loaded").c_str(), G_FILE_TEST_EXISTS));
}

TEST(EngineKeys, KeysTypedIntoThePage) {
  struct Case {
    const char* scenario;
    const char* zoomCheck;
  };
  // The two scenarios share every check except the zoom one, which is opposite in each case.
  for (const Case& c : {Case{"keys", "zoom-keys-zoom"}, Case{"nozoom", "zoom-keys-ignored"}}) {
    // SCOPED_TRACE adds the scenario name to every failure raised inside this iteration.
    SCOPED_TRACE(c.scenario);
    TTempDir data("kru-engine");
    ExpectAllPass(
        RunHost(c.scenario, data.Path().string(), ""),
        {"xdotool-ran", "tab-out-of-page-requests-focus-move", "page-got-plain-key",
         "handled-accelerator-swallowed", "accelerator-event-once-per-press", c.zoomCheck});
  }
}

// The mouse as a person uses it: a file dragged onto the view (the document script
// that cancels dragover and drop keeps the application; without it the engine opens
// the file) and a right click (a menu only when context menus are allowed).
TEST(EngineMouse, DropGuardAndContextMenuSetting) {
  struct Case {
    const char* scenario;
    std::vector<std::string> checks;
  };
  // Each scenario lists only its own checks. Any other check the host reports still has to pass.
  const Case cases[] = {{"drop", {"drop-reached-page", "drop-did-not-navigate"}},
                        {"drop-plain", {"unguarded-drop-navigates"}},
                        {"menu", {"context-menu-suppressed"}},
                        {"menu-allowed", {"context-menu-shown"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    TTempDir data("kru-engine");
    ExpectAllPass(RunHost(c.scenario, data.Path().string(), ""), c.checks);
  }
}

TEST(EngineLifecycle, BoundsFullScreenCancelCrashAndClose) {
  TTempDir data("kru-engine");
  // A single host run of the lifecycle scenario must report every one of these checks.
  ExpectAllPass(RunHost("lifecycle", data.Path().string(), ""),
                {"bounds-size-the-view", "fullscreen-entered", "fullscreen-left",
                 "cancelled-navigation-completes-as-cancelled", "cancelled-navigation-stays",
                 "process-failed-raised", "channel-after-crash", "parts-in-whole-text",
                 "calls-in-flight-at-close", "closed-controller-refuses", "closed-view-refuses",
                 "settings-outlive-close"});
}

TEST(EngineSettings, BuiltInErrorPageOnAndOff) {
  struct Case {
    const char* scenario;
    const char* check;
  };
  // Both cases require the unreachable site to fail as one navigation. They differ only in whether
  // the built-in error page is shown or left blank.
  for (const Case& c :
       {Case{"errorpage-on", "error-page-shown"}, Case{"errorpage-off", "error-page-blank"}}) {
    SCOPED_TRACE(c.scenario);
    TTempDir data("kru-engine");
    ExpectAllPass(RunHost(c.scenario, data.Path().string(), ""),
                  {"unreachable-site-fails", c.check, "error-page-one-navigation"});
  }
}

TEST(EngineSettings, ScriptsAndWebMessagesOff) {
  TTempDir data("kru-engine");
  // The host's own scripts must still run while page scripts and web messages are off.
  ExpectAllPass(RunHost("noscript", data.Path().string(), ""),
                {"noscript-page-scripts-off-host-scripts-on", "noscript-web-messages-off"});
}

// The host says Allow to every permission request: granted to the application's pages
// (with the user gesture WebKit asks for), never to another site.
TEST(EnginePermissions, GrantedOnlyToTheApplication) {
  struct Case {
    const char* scenario;
    const char* check;
  };
  // In the foreign case the host still answers Allow, and the check is that the other site gets no
  // grant anyway.
  for (const Case& c : {Case{"notify", "notification-permission-granted"},
                        Case{"notify-foreign", "foreign-site-not-granted"}}) {
    SCOPED_TRACE(c.scenario);
    TTempDir data("kru-engine");
    ExpectAllPass(RunHost(c.scenario, data.Path().string(), ""), {c.check});
  }
}

// ---- the loader's C exports ----

class LoaderExports : public ::testing::Test {
 protected:
  // The loader is opened once for the whole suite. RTLD_NOW resolves every symbol at load time and
  // RTLD_LOCAL keeps them out of the global namespace. If the open fails, library_ stays null and
  // the tests assert on that.
  static void SetUpTestSuite() { library_ = dlopen(KRU_ENGINE_LOADER, RTLD_NOW | RTLD_LOCAL); }
  template <class T>
  T Get(const char* name) {
    // dlsym returns null for a missing export, so every caller checks the result before calling
    // it.
    return reinterpret_cast<T>(dlsym(library_, name));
  }
  // This handle is shared by all tests in the suite, and StaysLoadedAfterTheLastClose replaces it.
  static void* library_;
};
void* LoaderExports::library_ = nullptr;

TEST_F(LoaderExports, VersionStringsAreTheEngineVersion) {
  ASSERT_NE(library_, nullptr) << dlerror();
  for (const char* name :
       {"GetCoreWebView2BrowserVersionString", "GetAvailableCoreWebView2BrowserVersionString"}) {
    SCOPED_TRACE(name);
    // Both exports are called through the same function-pointer type, so both must accept the same
    // arguments.
    auto fn = Get<PFN_GetAvailableCoreWebView2BrowserVersionString>(name);
    ASSERT_NE(fn, nullptr);
    char* version = nullptr;
    ASSERT_EQ(fn(nullptr, &version), kru::S_OK);
    ASSERT_NE(version, nullptr);
    // The version must be exactly three dot-separated numbers, such as "2.50.6".
    EXPECT_TRUE(g_regex_match_simple("^[0-9]+\\.[0-9]+\\.[0-9]+$", version, G_REGEX_DEFAULT,
                                     G_REGEX_MATCH_DEFAULT))
        << version;
    // The caller frees the string with free(), so the export must hand out memory that free() can
    // release.
    free(version);
    // A null output pointer must be refused with E_POINTER.
    EXPECT_EQ(fn(nullptr, nullptr), kru::E_POINTER);
  }
}

TEST_F(LoaderExports, CompareBrowserVersions) {
  auto compare = Get<PFN_CompareBrowserVersions>("CompareBrowserVersions");
  ASSERT_NE(compare, nullptr);
  struct Case {
    const char* a;
    const char* b;
    kru::HRESULT hr;
    int result;
  };
  // The parts are compared as numbers, not as text. So "2.50.6" is less than "2.50.10" even though
  // "6" sorts after "1". A missing part counts as zero, so "2.50" equals "2.50.0". A non-numeric
  // part or an empty one, as in "2..5", gives E_INVALIDARG.
  const Case cases[] = {
      {"2.50.6", "2.50.6", kru::S_OK, 0},    {"2.50.6", "2.50.10", kru::S_OK, -1},
      {"2.50", "2.50.0", kru::S_OK, 0},      {"3.0", "2.99.99", kru::S_OK, 1},
      {"abc", "2.50", kru::E_INVALIDARG, 0}, {"2..5", "2.5", kru::E_INVALIDARG, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    // The output starts at 99 so that a result left unwritten would show up, and it is only
    // compared when S_OK is expected.
    int result = 99;
    EXPECT_EQ(compare(c.a, c.b, &result), c.hr);
    if (c.hr == kru::S_OK) {
      EXPECT_EQ(result, c.result);
    }
  }
  // A null result pointer gives E_POINTER.
  EXPECT_EQ(compare(nullptr, "1", nullptr), kru::E_POINTER);
}

// The installation check loads the library, asks for the version and unloads it;
// the browser control loads it again later. The engine libraries it pulls in cannot
// be unloaded safely, so it stays resident after the last dlclose().
TEST_F(LoaderExports, StaysLoadedAfterTheLastClose) {
  ASSERT_NE(library_, nullptr);
  // Closes the only handle the suite opened, so this is the library's last close from the test's
  // side.
  EXPECT_EQ(dlclose(library_), 0);
  library_ = nullptr;
  // RTLD_NOLOAD returns a handle only if the library is still resident and never loads it. A
  // non-null handle therefore shows that it stayed loaded.
  void* still = dlopen(KRU_ENGINE_LOADER, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr);
  // If the library was unloaded, it is opened again so that the remaining tests in the suite still
  // have a handle.
  library_ = still ? still : dlopen(KRU_ENGINE_LOADER, RTLD_NOW | RTLD_LOCAL);
  auto version = Get<PFN_GetAvailableCoreWebView2BrowserVersionString>(
      "GetAvailableCoreWebView2BrowserVersionString");
  ASSERT_NE(version, nullptr);
  char* text = nullptr;
  // The library that stayed loaded must still answer the version call as before.
  EXPECT_EQ(version(nullptr, &text), kru::S_OK);
  free(text);
}

TEST_F(LoaderExports, EnvironmentNeedsAHandler) {
  auto create = Get<PFN_CreateCoreWebView2Environment>("CreateCoreWebView2Environment");
  auto withOptions =
      Get<PFN_CreateCoreWebView2EnvironmentWithOptions>("CreateCoreWebView2EnvironmentWithOptions");
  ASSERT_NE(create, nullptr);
  ASSERT_NE(withOptions, nullptr);
  // Creating an environment without a completion handler must be refused.
  EXPECT_EQ(create(nullptr), kru::E_POINTER);
  const kru::CreateEnvironmentCompletedHandler empty;
  // A default-constructed handler passed by address still gives E_POINTER, so an empty handler
  // counts as no handler at all.
  EXPECT_EQ(withOptions(nullptr, nullptr, nullptr, &empty), kru::E_POINTER);
}

}  // namespace
