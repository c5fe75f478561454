// The Windows loader client: Microsoft's WebView2 loader library (shipped as
// "WebView2LoaderWin64.dll"), whose exports take UTF-16 text and COM handlers, seen through
// the same LoaderClient as the Linux loader. The header's export slots hold the Windows
// exports here (cast back before each call).
#include "platform/engine/loader_client.h"

#include <objbase.h>
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/system/main_loop.h"
#include "platform/win32/engine/com_text.h"
#include "platform/win32/engine/engine_adapters.h"
#include "platform/win32/system/wide_text.h"

namespace kru::engine {

namespace {

using win32::Widen;
namespace com = win32::com;

// One function pointer type as another, through void* (the slot's type is not the export's).
template <class To, class From>
To As(From function) {
  return reinterpret_cast<To>(reinterpret_cast<void*>(function));
}

template <class Export>
Export Resolve(HMODULE library, const char* name) {
  return As<Export>(::GetProcAddress(library, name));
}

// The full path of the library: a bare name is in the current folder. The library's own
// folder and the system's are the only ones its dependencies are looked for in; PATH and
// the program's folder are never searched.
HMODULE LoadLoaderLibrary(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return nullptr;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return nullptr;
  full.resize(length);
  return ::LoadLibraryExW(full.c_str(), nullptr,
                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

const LoaderClient* LoaderClient::Load(const std::string& path) {
  // Never destroyed, like the library: the engine's threads may still call into it while
  // the process runs its exit handlers.
  static auto* lock = new std::mutex;
  static auto* loaded = new std::map<std::string, const LoaderClient*>;
  if (path.empty()) return nullptr;
  std::lock_guard guard(*lock);
  if (auto it = loaded->find(path); it != loaded->end()) return it->second;
  HMODULE library = LoadLoaderLibrary(path);
  if (!library) return nullptr;
  auto* client = new LoaderClient();
  client->create_ = Resolve<PFN_CreateCoreWebView2Environment>(
      library, "CreateCoreWebView2EnvironmentWithOptions");
  client->availableVersion_ = Resolve<PFN_GetAvailableCoreWebView2BrowserVersionString>(
      library, "GetAvailableCoreWebView2BrowserVersionString");
  // The Windows loader has one version export; both questions are answered by it.
  client->browserVersion_ = As<PFN_GetCoreWebView2BrowserVersionString>(client->availableVersion_);
  client->compare_ = Resolve<PFN_CompareBrowserVersions>(library, "CompareBrowserVersions");
  loaded->emplace(path, client);
  return client;
}

// The engine creates its environment on a thread with a single-threaded apartment and a
// message loop, and completes there: the interface thread. The runtime asks from a worker,
// so the call is made from the main loop; a failure the export reports without calling the
// handler reaches the handler too.
HRESULT LoaderClient::CreateCoreWebView2Environment(
    const CreateEnvironmentCompletedHandler& handler) const {
  if (!create_) return E_FAIL;
  const auto create = As<com::CreateEnvironmentWithOptionsExport>(create_);
  RunOnMainLoop([create, handler] {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    auto called = std::make_shared<bool>(false);
    auto completed = win32::Adopt(
        win32::MakeCallback<com::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            [handler, called](::HRESULT result,
                              com::ICoreWebView2Environment* environment) -> ::HRESULT {
              *called = true;
              ComPtr<ICoreWebView2Environment> ours = win32::WrapEnvironment(environment);
              return handler ? handler(result, ours.get()) : S_OK;
            }));
    // The data folder and the browser arguments are read by the engine from
    // WEBVIEW2_USER_DATA_FOLDER and WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS.
    const ::HRESULT hr = create(nullptr, nullptr, nullptr, completed.get());
    if (FAILED(hr) && !*called && handler) handler(hr, nullptr);
  });
  return S_OK;
}

HRESULT LoaderClient::GetCoreWebView2BrowserVersionString(
    const std::string& browserExecutableFolder, std::string* version) const {
  return GetAvailableCoreWebView2BrowserVersionString(browserExecutableFolder, version);
}

HRESULT LoaderClient::GetAvailableCoreWebView2BrowserVersionString(
    const std::string& browserExecutableFolder, std::string* version) const {
  if (!version) return E_POINTER;
  version->clear();
  if (!availableVersion_) return E_FAIL;
  const auto available = As<com::AvailableBrowserVersionExport>(availableVersion_);
  const std::wstring folder = Widen(browserExecutableFolder);
  LPWSTR text = nullptr;
  const ::HRESULT hr = available(folder.empty() ? nullptr : folder.c_str(), &text);
  *version = win32::TakeCoTaskText(text);
  return hr;
}

HRESULT LoaderClient::CompareBrowserVersions(const std::string& v1, const std::string& v2,
                                             int* result) const {
  if (!compare_) return E_FAIL;
  const auto compare = As<com::CompareBrowserVersionsExport>(compare_);
  return compare(Widen(v1).c_str(), Widen(v2).c_str(), result);
}

}  // namespace kru::engine
