/*
 * Loads the engine's loader library with dlopen and resolves its four exports once per file name.
 * Each result is cached in a process-wide map under a mutex, so later Load calls with the same
 * path return the same object. The member functions pass std::string arguments to the exports as C
 * strings and return E_FAIL when an export was not found.
 */
#include "platform/engine/loader_client.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace kru::engine {

namespace {

// dlsym gives nullptr for an export the library lacks; the member then stays null and its wrapper
// answers E_FAIL.
template <class Function>
Function Export(void* library, const char* name) {
  return reinterpret_cast<Function>(::dlsym(library, name));
}

// Calls one of the version exports, which hand out malloc()ed text.
template <class VersionExport>
HRESULT ReadVersion(VersionExport exported, const std::string& browserExecutableFolder,
                    std::string* version) {
  // An empty folder is passed as nullptr. version is set even when the call fails: it is empty
  // when the export gave no text.
  if (!exported || !version) return E_FAIL;
  char* text = nullptr;
  const HRESULT hr =
      exported(browserExecutableFolder.empty() ? nullptr : browserExecutableFolder.c_str(), &text);
  *version = text ? text : "";
  std::free(text);
  return hr;
}

}  // namespace

const LoaderClient* LoaderClient::Load(const std::string& path) {
  // Never destroyed, like the libraries: a worker thread may still be calling an
  // export while the process runs its exit handlers.
  static auto* lock = new std::mutex;
  static auto* loaded = new std::map<std::string, const LoaderClient*>;
  if (path.empty()) return nullptr;
  // "libx.so" becomes "./libx.so" so dlopen does not search the library path. The cache uses this
  // form as its key, so both spellings share one entry.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // Held across the lookup and the load, so two first calls at once load the library only once.
  std::lock_guard guard(*lock);
  if (auto it = loaded->find(file); it != loaded->end()) return it->second;
  // RTLD_NOW makes a missing dependency fail here and not at the first call; RTLD_LOCAL keeps the
  // library's symbols out of the global namespace.
  void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  // A failure is not cached, so the next call tries again.
  if (!library) return nullptr;
  auto* client = new LoaderClient();
  client->create_ =
      Export<PFN_CreateCoreWebView2Environment>(library, "CreateCoreWebView2Environment");
  client->browserVersion_ = Export<PFN_GetCoreWebView2BrowserVersionString>(
      library, "GetCoreWebView2BrowserVersionString");
  client->availableVersion_ = Export<PFN_GetAvailableCoreWebView2BrowserVersionString>(
      library, "GetAvailableCoreWebView2BrowserVersionString");
  client->compare_ = Export<PFN_CompareBrowserVersions>(library, "CompareBrowserVersions");
  loaded->emplace(file, client);
  return client;
}

HRESULT LoaderClient::CreateCoreWebView2Environment(
    const CreateEnvironmentCompletedHandler& handler) const {
  return create_ ? create_(&handler) : E_FAIL;
}

HRESULT LoaderClient::GetCoreWebView2BrowserVersionString(
    const std::string& browserExecutableFolder, std::string* version) const {
  return ReadVersion(browserVersion_, browserExecutableFolder, version);
}

HRESULT LoaderClient::GetAvailableCoreWebView2BrowserVersionString(
    const std::string& browserExecutableFolder, std::string* version) const {
  return ReadVersion(availableVersion_, browserExecutableFolder, version);
}

HRESULT LoaderClient::CompareBrowserVersions(const std::string& v1, const std::string& v2,
                                             int* result) const {
  return compare_ ? compare_(v1.c_str(), v2.c_str(), result) : E_FAIL;
}

}  // namespace kru::engine
