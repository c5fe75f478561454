// The Windows engine backend end to end, against the stand-in loader library beside the test
// (fake_loader/): the library is found and refused as the runtime needs, the environment and
// a controller on a message-only window are made from the main loop, and calls, web messages and
// resource requests cross the COM interfaces in both directions with their text intact.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/loader_client.h"
#include "platform/system/main_loop.h"
#include "platform/win32/system/main_loop_thread.h"
#include "platform/win32/system/wide_text.h"

namespace kru::test {
namespace {

using engine::LoaderClient;
using win32::Narrow;
using win32::Widen;

// The folder of the running test executable, with its trailing separator kept, so a file name can
// be appended directly.
std::wstring OwnFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// Full path of the fake WebView2 loader beside the test executable; both Load and FakeEngine find
// the library by this path.
const std::string kFakeLoader = Narrow(OwnFolder() + L"WebView2LoaderWin64.dll");

// Runs the main loop until done() holds; false if it did not within a generous guard time.
bool RunUntil(const std::function<bool()>& done) {
  // A 20-second timer from RunAfter sets late; the loop runs one main-loop pass at a time until
  // done() holds or the timer fires. The timer is cancelled only if it has not fired, and done()
  // is asked once more, so a condition met on the last pass still counts.
  bool late = false;
  const unsigned guard = RunAfter(20000, [&] { late = true; });
  while (!done() && !late) RunMainLoopOnce();
  if (!late) CancelRunAfter(guard);
  return done();
}

// The stand-in's own exports, for reading what it was asked and raising its events.
struct FakeEngine {
  // GetModuleHandleW finds only a library that is already loaded, so a FakeEngine has to be made
  // after LoaderClient::Load has loaded the fake; otherwise library is null, which the test
  // asserts against.
  HMODULE library = ::GetModuleHandleW(Widen(kFakeLoader).c_str());
  template <class Function>
  Function Get(const char* name) const {
    // Each helper looks up its export on every call and casts it to the signature it expects; the
    // cast goes through void* from the FARPROC that GetProcAddress returns.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
  }
  int CallCount(const wchar_t* method) const {
    return Get<int (*)(const wchar_t*)>("FakeWebView2_CallCount")(method);
  }
  std::string LastArgument(const wchar_t* method) const {
    // The export writes at most 4096 wide characters; the text ends at the first null.
    std::wstring buffer(4096, L'\0');
    Get<void (*)(const wchar_t*, wchar_t*, unsigned)>("FakeWebView2_LastArgument")(
        method, buffer.data(), static_cast<unsigned>(buffer.size()));
    return Narrow(buffer.c_str());
  }
  HWND ParentWindow() const { return Get<HWND (*)()>("FakeWebView2_ParentWindow")(); }
  int HandlerCount(const char* event) const {
    return Get<int (*)(const char*)>("FakeWebView2_HandlerCount")(event);
  }
  long DeliverWebMessage(const std::string& source, const std::string& json) const {
    return Get<long (*)(const wchar_t*, const wchar_t*)>("FakeWebView2_DeliverWebMessage")(
        Widen(source).c_str(), Widen(json).c_str());
  }
  struct Answer {
    // Starting at E_FAIL and status 0 means an answer the export never filled in reads as a
    // failure.
    long result = E_FAIL;
    int status = 0;
    std::string headers;
    std::vector<unsigned char> content;
  };
  Answer RequestResource(const std::string& uri) const {
    Answer answer;
    std::wstring headers(1024, L'\0');
    // The content gets 1 MiB to fill and is then cut to the length the export reports; the headers
    // likewise end at the first null.
    answer.content.resize(1 << 20);
    unsigned length = 0;
    answer.result = Get<long (*)(const wchar_t*, int*, wchar_t*, unsigned, unsigned char*, unsigned,
                                 unsigned*)>("FakeWebView2_RequestResource")(
        Widen(uri).c_str(), &answer.status, headers.data(), static_cast<unsigned>(headers.size()),
        answer.content.data(), static_cast<unsigned>(answer.content.size()), &length);
    answer.content.resize(length);
    answer.headers = Narrow(headers.c_str());
    return answer;
  }
};

TEST(EngineLoaderTest, MissingLibraryOrExportsFailWithoutACall) {
  // An empty name and a file that does not exist both give null.
  EXPECT_EQ(LoaderClient::Load(""), nullptr);
  EXPECT_EQ(LoaderClient::Load(Narrow(OwnFolder()) + "no-such-loader.dll"), nullptr);

  // A library that loads but exports nothing of the engine's: the installation check finds
  // no version and the environment is refused.
  wchar_t system[MAX_PATH];
  // version.dll from the system folder loads but has none of the engine's exports.
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  const LoaderClient* other =
      LoaderClient::Load(Narrow(std::wstring(system, length) + L"\\version.dll"));
  ASSERT_NE(other, nullptr);
  std::string version = "unchanged";
  // The version call fails with a negative HRESULT and clears the string that held "unchanged".
  EXPECT_LT(other->GetAvailableCoreWebView2BrowserVersionString({}, &version), 0);
  EXPECT_EQ(version, "");
  // The completion must never run; the call itself returns E_FAIL.
  EXPECT_EQ(other->CreateCoreWebView2Environment([](HRESULT, ICoreWebView2Environment*) {
    ADD_FAILURE() << "no environment without the export";
    return S_OK;
  }),
            E_FAIL);
  int order = 7;
  EXPECT_EQ(other->CompareBrowserVersions("1.0", "2.0", &order), E_FAIL);
}

// A bare name is the current folder's file; the program's folder, which Windows would
// search first, is not searched.
TEST(EngineLoaderTest, BareNameIsTakenFromTheCurrentFolderOnly) {
  // The current folder is switched to the temporary folder, where there is no loader, then to the
  // test's own folder, and restored at the end; Load of the bare name must fail in the first and
  // succeed in the second.
  wchar_t previous[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, previous);
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  ASSERT_TRUE(::SetCurrentDirectoryW(temp));
  EXPECT_EQ(LoaderClient::Load("WebView2LoaderWin64.dll"), nullptr);
  ASSERT_TRUE(::SetCurrentDirectoryW(OwnFolder().c_str()));
  EXPECT_NE(LoaderClient::Load("WebView2LoaderWin64.dll"), nullptr);
  ::SetCurrentDirectoryW(previous);
}

TEST(EngineLoaderTest, VersionsComeFromTheLoader) {
  const LoaderClient* loader = LoaderClient::Load(kFakeLoader);
  ASSERT_NE(loader, nullptr);
  std::string version;
  EXPECT_EQ(loader->GetAvailableCoreWebView2BrowserVersionString({}, &version), S_OK);
  // The fake reports this fixed version string.
  EXPECT_EQ(version, "120.0.2210.91");
  struct Case {
    const char* v1;
    const char* v2;
    int order;
  };
  for (const Case& c :
       {Case{"1.2.3", "1.2.4", -1}, Case{"120.0", "120.0", 0}, Case{"10.0", "9.9", 1}}) {
    // order starts at 7, which no comparison yields, so each case shows the result was written:
    // -1, 0 or 1 as the first version is lower, equal or higher; "10.0" above "9.9" shows the
    // parts are compared as numbers.
    int order = 7;
    EXPECT_EQ(loader->CompareBrowserVersions(c.v1, c.v2, &order), S_OK);
    EXPECT_EQ(order, c.order) << c.v1 << " vs " << c.v2;
  }
}

// Our stream that is not in memory: the engine reads it through the backend's IStream.
class CountingStream final : public RefCounted<ICoreWebView2Stream> {
 public:
  // Serves size bytes in which the byte at offset i is i % 251, so a reader can check any offset
  // without keeping a copy of the data.
  explicit CountingStream(std::size_t size) : size_(size) {}
  HRESULT Read(void* buffer, std::size_t size, std::size_t* read) override {
    // n is limited to what remains, so the last read is short and every later one returns 0 bytes
    // with S_OK.
    const std::size_t n = std::min(size, size_ - position_);
    for (std::size_t i = 0; i < n; ++i)
      static_cast<unsigned char*>(buffer)[i] = static_cast<unsigned char>((position_ + i) % 251);
    position_ += n;
    *read = n;
    return S_OK;
  }
  HRESULT Write(const void*, std::size_t) override { return E_NOTIMPL; }

 private:
  std::size_t size_;
  std::size_t position_ = 0;
};

TEST(EngineLoaderTest, ViewOnAMessageOnlyWindowTalksBothWays) {
  // The current thread becomes the interface thread; the checks below expect completions to arrive
  // on it through the main loop.
  ClaimInterfaceThread();
  const LoaderClient* loader = LoaderClient::Load(kFakeLoader);
  ASSERT_NE(loader, nullptr);
  const FakeEngine fake;
  ASSERT_NE(fake.library, nullptr);

  // The runtime asks for the environment from a worker; it comes on the interface thread.
  ComPtr<ICoreWebView2Environment> environment;
  std::thread::id completedOn;
  // The environment is requested from a worker thread that is joined at once; the completion then
  // runs on this thread while RunUntil drives the main loop.
  std::thread worker([&] {
    EXPECT_EQ(loader->CreateCoreWebView2Environment(
                  [&](HRESULT result, ICoreWebView2Environment* created) {
                    EXPECT_EQ(result, S_OK);
                    completedOn = std::this_thread::get_id();
                    environment = created;
                    return S_OK;
                  }),
              S_OK);
  });
  worker.join();
  ASSERT_TRUE(RunUntil([&] { return environment != nullptr; }));
  EXPECT_EQ(completedOn, std::this_thread::get_id());
  // The fake records the call's arguments joined by '|'; two nulls are expected here.
  EXPECT_EQ(fake.LastArgument(L"CreateCoreWebView2EnvironmentWithOptions"), "(null)|(null)");
  std::string version;
  EXPECT_EQ(environment->get_BrowserVersionString(&version), S_OK);
  EXPECT_EQ(version, "120.0.2210.91");

  // A message-only window: the suite runs without a display.
  HWND parent = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 640, 480, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  ComPtr<ICoreWebView2Controller> controller;
  ASSERT_EQ(environment->CreateCoreWebView2Controller(
                parent,
                [&](HRESULT result, ICoreWebView2Controller* created) {
                  EXPECT_EQ(result, S_OK);
                  controller = created;
                  return S_OK;
                }),
            S_OK);
  ASSERT_TRUE(RunUntil([&] { return controller != nullptr; }));
  // The fake saw the same window that the controller was made with, and get_ParentWindow reports
  // it back.
  EXPECT_EQ(fake.ParentWindow(), parent);
  EXPECT_EQ(controller->put_Bounds(RECT{0, 0, 640, 480}), S_OK);
  // The fake records the bounds as left, top, right and bottom joined by commas.
  EXPECT_EQ(fake.LastArgument(L"put_Bounds"), "0,0,640,480");
  EXPECT_EQ(controller->put_IsVisible(false), S_OK);
  EXPECT_EQ(fake.LastArgument(L"put_IsVisible"), "false");
  NativeParent reported = nullptr;
  EXPECT_EQ(controller->get_ParentWindow(&reported), S_OK);
  EXPECT_EQ(reported, parent);

  ComPtr<ICoreWebView2> webView;
  ASSERT_EQ(controller->get_CoreWebView2(webView.put()), S_OK);
  ComPtr<ICoreWebView2Settings> settings;
  ASSERT_EQ(webView->get_Settings(settings.put()), S_OK);
  EXPECT_EQ(settings->put_AreDevToolsEnabled(false), S_OK);
  EXPECT_EQ(fake.LastArgument(L"put_AreDevToolsEnabled"), "false");

  // The URL reaches the fake as given and comes back unchanged through get_Source.
  EXPECT_EQ(webView->Navigate("file:///index.html"), S_OK);
  EXPECT_EQ(fake.LastArgument(L"Navigate"), "file:///index.html");
  std::string source;
  EXPECT_EQ(webView->get_Source(&source), S_OK);
  EXPECT_EQ(source, "file:///index.html");

  std::string scriptId;
  std::string scriptValue;
  EXPECT_EQ(webView->AddScriptToExecuteOnDocumentCreated("window.kru = {name: 'Ångström ✓'};",
                                                         [&](HRESULT, const std::string& id) {
                                                           scriptId = id;
                                                           return S_OK;
                                                         }),
            S_OK);
  EXPECT_EQ(webView->ExecuteScript("6 * 7",
                                   [&](HRESULT, const std::string& json) {
                                     scriptValue = json;
                                     return S_OK;
                                   }),
            S_OK);
  // Both scripts complete asynchronously, so RunUntil waits for both callbacks; the fake names the
  // first added script "script-1" and evaluates "6 * 7" to the JSON "42".
  ASSERT_TRUE(RunUntil([&] { return !scriptId.empty() && !scriptValue.empty(); }));
  EXPECT_EQ(fake.LastArgument(L"AddScriptToExecuteOnDocumentCreated"),
            "window.kru = {name: 'Ångström ✓'};");
  EXPECT_EQ(scriptId, "script-1");
  EXPECT_EQ(fake.LastArgument(L"ExecuteScript"), "6 * 7");
  EXPECT_EQ(scriptValue, "42");

  // A page's message reaches our handler with its text and source; the reply posted from
  // the handler reaches the engine.
  std::string receivedJson;
  std::string receivedSource;
  EventRegistrationToken messages;
  ASSERT_EQ(webView->add_WebMessageReceived(
                [&](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
                  EXPECT_EQ(sender, webView.get());
                  args->get_WebMessageAsJson(&receivedJson);
                  args->get_Source(&receivedSource);
                  return sender->PostWebMessageAsJson(R"({"id":1,"result":"Grüße ✓"})");
                },
                &messages),
            S_OK);
  // The handler runs during DeliverWebMessage, so the text, the source and the reply it posted can
  // be checked right after the call.
  EXPECT_EQ(fake.DeliverWebMessage("file:///index.html", R"({"id":1,"call":"Ünïcödé ✓"})"), S_OK);
  EXPECT_EQ(receivedJson, R"({"id":1,"call":"Ünïcödé ✓"})");
  EXPECT_EQ(receivedSource, "file:///index.html");
  EXPECT_EQ(fake.LastArgument(L"PostWebMessageAsJson"), R"({"id":1,"result":"Grüße ✓"})");
  // After removal the fake holds no WebMessageReceived handler, so the token ended the
  // registration.
  EXPECT_EQ(webView->remove_WebMessageReceived(messages), S_OK);
  EXPECT_EQ(fake.HandlerCount("WebMessageReceived"), 0);

  // Resource requests answered by our handler: content made by the environment, and
  // content of our own stream read through the backend's IStream.
  EXPECT_EQ(webView->AddWebResourceRequestedFilter("*", WebResourceContext::All), S_OK);
  // The filter is recorded with its context as a number; WebResourceContext::All gives 0.
  EXPECT_EQ(fake.LastArgument(L"AddWebResourceRequestedFilter"), "* 0");
  const std::string page = "<h1>Grüße ✓</h1>";
  EventRegistrationToken requests;
  ASSERT_EQ(webView->add_WebResourceRequested(
                [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                  ComPtr<ICoreWebView2WebResourceRequest> request;
                  args->get_Request(request.put());
                  std::string uri;
                  request->get_Uri(&uri);
                  ComPtr<ICoreWebView2WebResourceResponse> response;
                  // Only these two URIs get a response; for any other the handler returns S_OK
                  // without one, which the fake reports as S_FALSE, as the example.com request
                  // shows.
                  if (uri == "file:///index.html") {
                    environment->CreateWebResourceResponse(
                        std::vector<std::uint8_t>(page.begin(), page.end()), 200, "OK",
                        "Content-Type: text/html; charset=utf-8\n", response.put());
                  } else if (uri == "file:///data.bin") {
                    // A response with empty content is made, then its status changed to 206 and
                    // its content replaced by a 100000-byte CountingStream, which the fake reads
                    // through the backend's IStream.
                    environment->CreateWebResourceResponse(
                        {}, 200, "OK", "Content-Type: application/octet-stream", response.put());
                    response->put_StatusCode(206);
                    response->put_Content(MakeCom<CountingStream>(100000).get());
                  } else {
                    return S_OK;
                  }
                  return args->put_Response(response.get());
                },
                &requests),
            S_OK);
  const FakeEngine::Answer html = fake.RequestResource("file:///index.html");
  EXPECT_EQ(html.result, S_OK);
  EXPECT_EQ(html.status, 200);
  // The header text was given with a trailing newline; the headers the fake reports have none.
  EXPECT_EQ(html.headers, "Content-Type: text/html; charset=utf-8");
  EXPECT_EQ(std::string(html.content.begin(), html.content.end()), page);

  const FakeEngine::Answer data = fake.RequestResource("file:///data.bin");
  EXPECT_EQ(data.status, 206);
  ASSERT_EQ(data.content.size(), 100000u);
  // Every 997th byte is compared with its offset % 251, the pattern CountingStream writes, so a
  // chunk that was skipped or read twice would show up.
  for (std::size_t i = 0; i < data.content.size(); i += 997)
    ASSERT_EQ(data.content[i], i % 251) << "at " << i;

  EXPECT_EQ(fake.RequestResource("https://example.com/").result, S_FALSE);

  // Handlers go with the view's adapter: none is left to call into it.
  EXPECT_EQ(fake.HandlerCount("WebResourceRequested"), 1);
  // Close reaches the fake once, and afterwards the controller refuses get_CoreWebView2 with
  // E_INVALID_STATE.
  EXPECT_EQ(controller->Close(), S_OK);
  EXPECT_EQ(fake.CallCount(L"Close"), 1);
  ComPtr<ICoreWebView2> afterClose;
  EXPECT_EQ(controller->get_CoreWebView2(afterClose.put()), E_INVALID_STATE);
  webView.reset();
  controller.reset();
  // The handler registration outlives Close and ends only when the last references to the view and
  // the controller are dropped; then the fake counts no handler left.
  EXPECT_EQ(fake.HandlerCount("WebResourceRequested"), 0);
  ::DestroyWindow(parent);
}

}  // namespace
}  // namespace kru::test
