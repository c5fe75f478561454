// The browser control and the browser form over the real engine, in a real
// window: creation states and failures, navigation before creation, settings,
// bounds, closing, and the document script. Runs under with_display.sh.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/ui/gtk_handles.h"
#include "resources/kru_resources.h"
#include "shared/browser/browser_form.h"
#include "shared/browser/edge_ex.h"

using namespace kru;
using State = TCustomEdgeBrowser::TBrowserControlState;

namespace {

// Path to the real loader beside the test binary, set in main.
std::string gLoader;

// Runs the main loop until `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int seconds = 60) {
  // done is tested first, so a condition that already holds returns at once without pumping.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Non-blocking iteration; when nothing is pending, the loop sleeps 2 ms instead of spinning.
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(2000);
  }
  return true;
}

class EdgeBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Restored for every test, because the missing-loader test swaps it.
    WebView2LoaderPath = gLoader;
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 400, 300);
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    // The window is shown before any control is parented into the box.
    gtk_widget_show_all(window_);
  }
  void TearDown() override {
    browser_.reset();
    gtk_widget_destroy(window_);
  }

  // Creates the control, places it and waits for the creation outcome.
  HRESULT CreateAndWait() {
    // Records each creation result and whether it arrived on the thread owning the default main
    // context. Returns E_UNEXPECTED when nothing came before the timeout.
    browser_ = std::make_unique<TEdgeBrowser>();
    browser_->OnCreateWebViewCompleted = [this](TCustomEdgeBrowser&, HRESULT hr) {
      results_.push_back(hr);
      completedOnMainThread_ = g_main_context_is_owner(g_main_context_default());
    };
    browser_->SetParent(NativeWidgetOf(box_));
    EXPECT_EQ(browser_->BrowserControlState(), State::Creating);
    EXPECT_TRUE(PumpUntil([this] { return !results_.empty(); }));
    return results_.empty() ? E_UNEXPECTED : results_.front();
  }

  GtkWidget* window_ = nullptr;
  GtkWidget* box_ = nullptr;
  std::unique_ptr<TEdgeBrowser> browser_;
  std::vector<HRESULT> results_;
  bool completedOnMainThread_ = false;
};

TEST_F(EdgeBrowserTest, MissingLoaderReportsFailureOnTheMainThread) {
  // Must run before any test loads the library: it stays loaded once loaded.
  WebView2LoaderPath = "/nonexistent/libkru_webview2_loader.so";
  browser_ = std::make_unique<TEdgeBrowser>();
  browser_->OnCreateWebViewCompleted = [this](TCustomEdgeBrowser&, HRESULT hr) {
    results_.push_back(hr);
    completedOnMainThread_ = g_main_context_is_owner(g_main_context_default());
  };
  browser_->SetParent(NativeWidgetOf(box_));
  // Restored right after SetParent has started creation, so later tests get the real loader even
  // if an assertion below ends this one.
  WebView2LoaderPath = gLoader;
  ASSERT_TRUE(PumpUntil([this] { return !results_.empty(); }));
  // Exactly one result, and it is E_FAIL.
  EXPECT_EQ(results_, std::vector<HRESULT>{E_FAIL});
  EXPECT_TRUE(completedOnMainThread_);
  EXPECT_FALSE(browser_->WebViewCreated());
  EXPECT_EQ(browser_->BrowserControlState(), State::Failed);
}

TEST_F(EdgeBrowserTest, BeforeCreationSettingsRaiseAndUrlsWait) {
  browser_ = std::make_unique<TEdgeBrowser>();
  EXPECT_EQ(browser_->BrowserControlState(), State::NotCreated);
  // Before creation, each of these must throw EEdgeError, whether it is a getter or a setter.
  const std::function<void()> touches[] = {
      [&] { browser_->ScriptEnabled(); },
      [&] { browser_->SetDevToolsEnabled(true); },
      [&] { browser_->ZoomControlEnabled(); },
      [&] { browser_->SetBuiltInErrorPageEnabled(false); },
  };
  for (const auto& touch : touches) {
    try {
      touch();
      ADD_FAILURE() << "no EEdgeError";
    } catch (const EEdgeError& e) {
      EXPECT_STREQ(e.what(), "WebView2 not instantiated");
      EXPECT_EQ(e.ErrorCode(), E_FAIL);
    }
  }
  // A whitespace-only URL is dropped. A real one is kept as LastURL until the web view exists,
  // while LocationURL stays empty.
  browser_->Navigate("  \t ");
  EXPECT_EQ(browser_->LastURL(), "");
  browser_->Navigate("about:blank#later");
  EXPECT_EQ(browser_->LastURL(), "about:blank#later");
  EXPECT_EQ(browser_->LocationURL(), "");
  EXPECT_EQ(browser_->ZoomFactor(), 0);
  browser_->ExecuteScript("1");  // nothing to run it in: no crash
}

TEST_F(EdgeBrowserTest, CreatesNavigatesResizesAndCloses) {
  browser_ = std::make_unique<TEdgeBrowser>();
  std::vector<std::string> titles;
  browser_->OnDocumentTitleChanged = [&](TCustomEdgeBrowser&, const std::string& t) {
    titles.push_back(t);
  };
  // Navigate runs before parenting: the URL waits and is opened once creation succeeds.
  browser_->Navigate("about:blank");
  browser_->OnCreateWebViewCompleted = [this](TCustomEdgeBrowser&, HRESULT hr) {
    results_.push_back(hr);
  };
  browser_->SetParent(NativeWidgetOf(box_));
  // results_ must end with exactly one S_OK despite this extra request.
  browser_->CreateWebView();  // a second request while creating does nothing
  ASSERT_TRUE(PumpUntil([this] { return !results_.empty(); }));
  ASSERT_EQ(results_, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(browser_->BrowserControlState(), State::Created);
  EXPECT_TRUE(browser_->WebViewCreated());
  EXPECT_TRUE(browser_->ScriptEnabled());
  EXPECT_FALSE(browser_->BrowserVersionInfo().empty());

  // The URL asked for before creation was opened: about:blank reads as "".
  ASSERT_TRUE(PumpUntil([&] {
    std::string source;
    // Navigation completes asynchronously, so the source is polled.
    browser_->DefaultInterface()->get_Source(&source);
    return source == "about:blank";
  }));
  EXPECT_EQ(browser_->LocationURL(), "");

  browser_->NavigateToString("<title>from string</title>");
  ASSERT_TRUE(PumpUntil([&] { return browser_->DocumentTitle() == "from string"; }));
  EXPECT_TRUE(PumpUntil([&] { return !titles.empty() && titles.back() == "from string"; }));

  std::string scriptResult;
  browser_->OnExecuteScript = [&](TCustomEdgeBrowser&, HRESULT, const std::string& json) {
    scriptResult = json;
  };
  browser_->ExecuteScript("6 * 7");
  EXPECT_TRUE(PumpUntil([&] { return !scriptResult.empty(); }));
  EXPECT_EQ(scriptResult, "42");

  // SizeRatio scales the web view's bounds from the top-left corner.
  ASSERT_TRUE(PumpUntil(
      [&] { return gtk_widget_get_allocated_width(GtkWidgetOf(browser_->Widget())) > 100; }));
  // Waits for a real allocation first, so the halved bounds are not taken from a zero size; e.g. a
  // 400x300 allocation should give right 200 and bottom 150.
  const int width = gtk_widget_get_allocated_width(GtkWidgetOf(browser_->Widget()));
  const int height = gtk_widget_get_allocated_height(GtkWidgetOf(browser_->Widget()));
  browser_->SetSizeRatio(0.5);
  RECT bounds;
  ASSERT_EQ(browser_->ControllerInterface()->get_Bounds(&bounds), S_OK);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.right, width / 2);
  EXPECT_EQ(bounds.bottom, height / 2);

  // Minimize hides the web view, an unrelated command leaves it hidden, and restore shows it
  // again.
  browser_->HandleSysCommand(SC_MINIMIZE);
  bool visible = true;
  browser_->ControllerInterface()->get_IsVisible(&visible);
  EXPECT_FALSE(visible);
  browser_->HandleSysCommand(0xF030);  // maximize: not ours
  browser_->ControllerInterface()->get_IsVisible(&visible);
  EXPECT_FALSE(visible);
  browser_->HandleSysCommand(SC_RESTORE);
  browser_->ControllerInterface()->get_IsVisible(&visible);
  EXPECT_TRUE(visible);

  // No DevTools protocol in this engine: a clear failure, nothing registered.
  browser_->SubscribeToCDPEvent("Network.requestWillBeSent");
  EXPECT_EQ(browser_->LastErrorCode(), E_NOT_SUPPORTED);

  // Closing drops the web view but keeps the control state at Created and its settings interface
  // in place.
  browser_->CloseWebView();
  EXPECT_FALSE(browser_->WebViewCreated());
  EXPECT_NE(browser_->SettingsInterface(), nullptr);
  EXPECT_EQ(browser_->BrowserControlState(), State::Created);

  // A new attempt after closing; the size ratio starts again at 1.
  results_.clear();
  browser_->CreateWebView();
  ASSERT_TRUE(PumpUntil([this] { return !results_.empty(); }));
  EXPECT_EQ(results_, std::vector<HRESULT>{S_OK});
  EXPECT_TRUE(browser_->WebViewCreated());
  EXPECT_EQ(browser_->SizeRatio(), 1.0);
}

TEST(BrowserFormScript, IsComposedFromTheProperties) {
  const std::string drag =
      "\rwindow.addEventListener(\"dragover\", function(e){e.preventDefault();},false);"
      "\rwindow.addEventListener(\"drop\", function(e){e.preventDefault();}, false);";
  const std::string click =
      "\rwindow.addEventListener(\"click\", function () "
      "{window.chrome.webview.postMessage(\"kru-webbrowser-clicked\");});";
  const std::string library(KruSharedJavascript());
  // The drag-and-drop blocker is always present. The extra text is appended after \r unless it is
  // only whitespace, and its own leading spaces are kept. The shared library comes first with
  // withExternal, and the click notifier is appended when isRuntime is false.
  const struct {
    bool withExternal, isRuntime;
    std::string extra, expected;
  } cases[] = {
      {false, true, "", drag},
      {false, true, " \r\n\t ", drag},
      {false, true, "  go();", drag + "\r  go();"},
      {true, true, "go();", "\r" + library + drag + "\rgo();"},
      {false, false, "go();", drag + click},
  };
  WebView2LoaderPath = gLoader;
  // A fresh form per case, so no property carries over from the previous one.
  for (const auto& c : cases) {
    TBrowserForm form;
    form.SetWithExternal(c.withExternal);
    form.SetIsRuntime(c.isRuntime);
    form.SetWebviewJavascript(c.extra);
    EXPECT_EQ(form.DocumentScript(), c.expected);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // gtk_init_check returns false without a display instead of aborting, which lets the hint below
  // be printed.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "needs a display: run under tests/support/with_display.sh\n");
    return 1;
  }
  gLoader =
      (std::filesystem::canonical("/proc/self/exe").parent_path() / "libkru_webview2_loader.so")
          .string();
  return RUN_ALL_TESTS();
}
