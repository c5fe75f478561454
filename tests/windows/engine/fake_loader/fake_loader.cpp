// A stand-in for Microsoft's WebView2 loader library, built by us over the same interface
// declarations as the backend (platform/win32/engine/webview2_com.h), for testing the
// backend end to end under Wine: the three loader exports, an environment, a controller on a
// parent window and a web view that records what is asked of it and raises the events the
// test asks for through the FakeWebView2_* exports. Completions come later from the thread's
// message loop, as the engine's do.
#include <cwchar>

#include "fake_views.h"

using namespace fake;

namespace {

void Store(std::wstring_view text, wchar_t* buffer, unsigned capacity) {
  if (!buffer || capacity == 0) return;
  const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
  std::wmemcpy(buffer, text.data(), n);
  buffer[n] = L'\0';
}

}  // namespace

extern "C" {

__declspec(dllexport)::HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ::IUnknown* /*options*/,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (!handler) return E_POINTER;
  Record(L"CreateCoreWebView2EnvironmentWithOptions",
         std::wstring(browserExecutableFolder ? browserExecutableFolder : L"(null)") + L"|" +
             (userDataFolder ? userDataFolder : L"(null)"));
  ComRef<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> held(handler);
  Later([held] {
    ComRef<Environment> environment = Adopt(new Environment);
    held->Invoke(S_OK, environment.get());
  });
  return S_OK;
}

__declspec(dllexport)::HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR /*browserExecutableFolder*/,
                                                 LPWSTR* versionInfo) {
  return GiveText(L"120.0.2210.91", versionInfo);
}

// Dotted numbers, compared part by part.
__declspec(dllexport)::HRESULT STDAPICALLTYPE
    CompareBrowserVersions(PCWSTR version1, PCWSTR version2, int* result) {
  if (!version1 || !version2 || !result) return E_INVALIDARG;
  const wchar_t* a = version1;
  const wchar_t* b = version2;
  while (*a || *b) {
    wchar_t* endA = nullptr;
    wchar_t* endB = nullptr;
    const unsigned long partA = std::wcstoul(a, &endA, 10);
    const unsigned long partB = std::wcstoul(b, &endB, 10);
    if (partA != partB) {
      *result = partA < partB ? -1 : 1;
      return S_OK;
    }
    a = *endA == L'.' ? endA + 1 : endA;
    b = *endB == L'.' ? endB + 1 : endB;
    if (a == endA && b == endB) break;
  }
  *result = 0;
  return S_OK;
}

// ---- for the test ----

// How many times method was called, and the argument of the last call ("" when none).
__declspec(dllexport) int FakeWebView2_CallCount(const wchar_t* method) {
  return static_cast<int>(Recorded()[method].size());
}
__declspec(dllexport) void FakeWebView2_LastArgument(const wchar_t* method, wchar_t* buffer,
                                                     unsigned capacity) {
  const auto& calls = Recorded()[method];
  Store(calls.empty() ? std::wstring_view() : std::wstring_view(calls.back()), buffer, capacity);
}

// The parent window of the controller made last, null before one was made.
__declspec(dllexport) HWND FakeWebView2_ParentWindow() {
  return Current() ? Current()->parent() : nullptr;
}

// The number of handlers of the web view's event (e.g. "WebMessageReceived").
__declspec(dllexport) int FakeWebView2_HandlerCount(const char* event) {
  return Current() ? static_cast<int>(Current()->webView()->handlers.Count(event)) : -1;
}

// A message posted by a document at source, to the web view's WebMessageReceived handlers.
__declspec(dllexport)::HRESULT
    FakeWebView2_DeliverWebMessage(const wchar_t* source, const wchar_t* json) {
  if (!Current()) return E_UNEXPECTED;
  Current()->webView()->DeliverWebMessage(source, json);
  return S_OK;
}

// A request of uri through the WebResourceRequested handlers. S_FALSE when no handler
// answered; else the response's status, its header lines and the content read from its
// stream (up to capacity bytes; *length gets the whole size).
__declspec(dllexport)::HRESULT
    FakeWebView2_RequestResource(const wchar_t* uri, int* status, wchar_t* headers,
                                 unsigned headersCapacity, unsigned char* content,
                                 unsigned capacity, unsigned* length) {
  if (!Current() || !status || !length) return E_UNEXPECTED;
  WebView* webView = Current()->webView();
  ComRef<WebResourceRequestedArgs> args = Adopt(new WebResourceRequestedArgs(uri));
  webView->handlers.Raise<ICoreWebView2WebResourceRequestedEventHandler>(
      "WebResourceRequested", [&](auto* handler) { handler->Invoke(webView, args.get()); });
  Response* response = args->response();
  if (!response) return S_FALSE;
  response->get_StatusCode(status);
  Store(response->headerLines(), headers, headersCapacity);
  *length = 0;
  ComRef<IStream> stream;
  response->get_Content(stream.put());
  if (!stream) return S_OK;
  std::vector<unsigned char> bytes;
  unsigned char chunk[4096];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  *length = static_cast<unsigned>(bytes.size());
  std::memcpy(content, bytes.data(), std::min<std::size_t>(bytes.size(), capacity));
  return S_OK;
}

}  // extern "C"
