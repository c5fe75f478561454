// The engine's environment as ours: views and responses are made here.
#include <string>

#include "platform/win32/engine/com_text.h"
#include "platform/win32/engine/engine_adapters.h"
#include "platform/win32/system/wide_text.h"

namespace kru::win32 {

namespace {

// "Name: value" lines separated by LF or CR LF, as the engine takes them: separated by CR LF.
std::wstring HeaderLines(const std::string& headers) {
  // Example: "A: 1\r\nB: 2\n\nC: 3" becomes "A: 1\r\nB: 2\r\nC: 3". Blank lines are dropped, and
  // no separator follows the last line.
  std::string lines;
  std::size_t start = 0;
  while (start < headers.size()) {
    std::size_t end = headers.find('\n', start);
    if (end == std::string::npos) end = headers.size();
    std::size_t stop = end;
    // Removes the CR of a CR LF ending.
    if (stop > start && headers[stop - 1] == '\r') --stop;
    if (stop > start) {
      if (!lines.empty()) lines += "\r\n";
      lines.append(headers, start, stop - start);
    }
    // Moves past the LF. After the last line this exceeds the size, which ends the loop.
    start = end + 1;
  }
  return Widen(lines);
}

// Forwards our environment interface to the engine's, wrapping each controller and response it
// creates.
class EnvironmentAdapter final : public kru::RefCounted<kru::ICoreWebView2Environment> {
 public:
  explicit EnvironmentAdapter(com::ICoreWebView2Environment* environment)
      : environment_(environment) {}

  // parent: the HWND the view is placed in.
  kru::HRESULT CreateCoreWebView2Controller(
      kru::NativeParent parent, kru::CreateControllerCompletedHandler handler) override {
    // Adopt owns the single reference MakeCallback gives, and it is released when this call
    // returns.
    auto completed =
        Adopt(MakeCallback<com::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
            [handler = std::move(handler)](::HRESULT result,
                                           com::ICoreWebView2Controller* controller) -> ::HRESULT {
              // If creation failed, the controller is null and so is the wrapped one. The engine's
              // result is passed on unchanged.
              kru::ComPtr<kru::ICoreWebView2Controller> ours = WrapController(controller);
              // Without a handler, the completion is accepted as S_OK.
              return handler ? handler(result, ours.get()) : S_OK;
            }));
    return environment_->CreateCoreWebView2Controller(static_cast<HWND>(parent), completed.get());
  }

  kru::HRESULT CreateWebResourceResponse(
      std::vector<std::uint8_t> content, int statusCode, const std::string& reasonPhrase,
      const std::string& headers, kru::ICoreWebView2WebResourceResponse** response) override {
    if (!response) return E_POINTER;
    *response = nullptr;
    // Empty content gives a null stream, so the response has no body.
    ComRef<IStream> body = IStreamWith(content);
    ComRef<com::ICoreWebView2WebResourceResponse> engine;
    const ::HRESULT hr =
        environment_->CreateWebResourceResponse(body.get(), statusCode, Widen(reasonPhrase).c_str(),
                                                HeaderLines(headers).c_str(), engine.put());
    if (FAILED(hr) || !engine) return FAILED(hr) ? hr : E_FAIL;
    *response = WrapResponse(engine.get()).detach();
    return S_OK;
  }

  kru::HRESULT get_BrowserVersionString(std::string* version) override {
    return ReadCoTaskText(
        [&](LPWSTR* text) { return environment_->get_BrowserVersionString(text); }, version);
  }

  // The engine names its data folder only from a later version of the environment
  // (ICoreWebView2Environment7); the folder asked for is the one in WEBVIEW2_USER_DATA_FOLDER.
  kru::HRESULT get_UserDataFolder(std::string* folder) override {
    if (!folder) return E_POINTER;
    folder->clear();
    // 32768 wide characters is the largest size an environment variable can have.
    wchar_t value[32768];
    const DWORD length = ::GetEnvironmentVariableW(L"WEBVIEW2_USER_DATA_FOLDER", value, 32768);
    // Zero means the variable is unset or empty. A length at or above the buffer size is the size
    // the call would need, so the value did not fit. In both cases the result is E_NOTIMPL with an
    // empty folder.
    if (length == 0 || length >= 32768) return E_NOTIMPL;
    *folder = Narrow(std::wstring_view(value, length));
    return S_OK;
  }

 private:
  ComRef<com::ICoreWebView2Environment> environment_;
};

}  // namespace

kru::ComPtr<kru::ICoreWebView2Environment> WrapEnvironment(
    com::ICoreWebView2Environment* environment) {
  // A null engine environment gives a null adapter.
  return environment
             ? kru::ComPtr<kru::ICoreWebView2Environment>(new EnvironmentAdapter(environment))
             : nullptr;
}

}  // namespace kru::win32
