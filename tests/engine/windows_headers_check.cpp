// Compiled only, with a Windows cross-compiler: the neutral engine headers must build in
// a translation unit that has the Windows headers first (their S_OK/E_* macros, min/max,
// HRESULT, IUnknown and RECT of the global namespace).
#include <windows.h>

#include "platform/engine/engine_core.h"
#include "platform/engine/event_list.h"
#include "platform/engine/webview2.h"

namespace kru {
namespace {

static_assert(Succeeded(S_OK) && Succeeded(S_FALSE));
static_assert(Failed(E_FAIL) && Failed(E_POINTER) && Failed(E_INVALIDARG));
static_assert(Failed(E_NOT_SUPPORTED) && Failed(E_INVALID_STATE) && Failed(E_FILE_NOT_FOUND));
static_assert(static_cast<std::uint32_t>(E_FAIL) == 0x80004005u);

// A parent handle of the platform passes as the view's native parent.
[[maybe_unused]] HRESULT CreateIn(ICoreWebView2Environment* environment, HWND window) {
  return environment->CreateCoreWebView2Controller(window, {});
}

[[maybe_unused]] HRESULT ReadBack() {
  auto stream = MakeCom<MemoryStream>();
  char buffer[4];
  std::size_t read = 0;
  return stream->Read(buffer, sizeof buffer, &read);
}

[[maybe_unused]] void RaiseOne(engine::EventList<WebViewNotifyEventHandler>& list) {
  list.Raise(nullptr, nullptr);
}

}  // namespace
}  // namespace kru
