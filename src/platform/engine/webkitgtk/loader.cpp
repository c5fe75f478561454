// Exports of the engine loader library and the environment.
#include <dlfcn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/engine/webkitgtk/engine_internal.h"
#include "platform/engine/webkitgtk/media_stream_server.h"

// Gives the entry points below C linkage and default visibility, so they are exported from the
// shared library under unmangled names whatever the build's default visibility.
#define KRU_EXPORT extern "C" __attribute__((visibility("default")))

namespace kru::engine {
namespace {

// Builds "major.minor.micro" from the WebKitGTK library loaded at run time, not from the headers
// it was compiled against.
std::string EngineVersion() {
  return std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

// The string is allocated with strdup, so the caller frees it with free(). If the allocation
// fails, *versionInfo is left null and E_OUTOFMEMORY is returned.
HRESULT ReturnVersion(char** versionInfo) {
  if (!versionInfo) return E_POINTER;
  *versionInfo = strdup(EngineVersion().c_str());
  return *versionInfo ? S_OK : E_OUTOFMEMORY;
}

// A fixed subfolder of GLib's user data directory, normally under ~/.local/share. It is used only
// when neither the environment variable nor the caller names a folder.
std::string DefaultDataFolder() {
  gchar* path = g_build_filename(g_get_user_data_dir(), "kestrune", "webview-data", nullptr);
  std::string out = path;
  g_free(path);
  return out;
}

// Finds the shared object that contains this very function through dladdr on its own address, then
// makes the path absolute with GLib (which does not resolve symlinks). The result is empty when
// dladdr finds nothing.
std::string OwnLibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnLibraryPath), &info) == 0 || !info.dli_fname) return {};
  gchar* canonical = g_canonicalize_filename(info.dli_fname, nullptr);
  std::string out = canonical;
  g_free(canonical);
  return out;
}

// 128 random bits as hex; empty when the system gives no randomness.
std::string RandomToken() {
  unsigned char bytes[16];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked for, so the loop keeps filling from `got` onward.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    // An interrupted call is simply retried; any other error, or a return of zero, gives up with
    // an empty token.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Each byte becomes two hex digits, high nibble first: 0xa7 gives "a7". The 16 bytes therefore
  // give 32 characters.
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// Carries one creation request from the exported call to the main loop. It is owned through a raw
// pointer inside the idle source until CompleteEnvironment wraps it again.
struct PendingEnvironment {
  CreateEnvironmentCompletedHandler handler;
  std::string userDataFolder;
  BrowserArguments args;
};

// Runs once on the main loop. The unique_ptr frees the request on every path, and the handler
// always gets the HRESULT with the environment, which is null when Create failed. Returning
// G_SOURCE_REMOVE keeps the source from firing again.
gboolean CompleteEnvironment(gpointer data) {
  std::unique_ptr<PendingEnvironment> pending(static_cast<PendingEnvironment*>(data));
  HRESULT hr = S_OK;
  ComPtr<Environment> env = Environment::Create(pending->userDataFolder, pending->args, &hr);
  CallHandler(pending->handler, hr, env.get());
  return G_SOURCE_REMOVE;
}

// Always asynchronous, even when called on the main thread.
void RunOnMainLoop(GSourceFunc fn, gpointer data) {
  // A fresh source at G_PRIORITY_DEFAULT, rather than g_idle_add's lower idle priority, so the
  // callback runs alongside ordinary events. No destroy notify is set, so only the callback frees
  // `data`.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, fn, data, nullptr);
  g_source_attach(source, g_main_context_default());
  // The default main context holds its own reference until the callback returns G_SOURCE_REMOVE.
  g_source_unref(source);
}

}  // namespace

std::string WebExtensionDirectory() {
  // WebKit loads every library in this folder into every web process, so it is a folder of
  // this process alone, made afresh and holding nothing but a link to this very file; a
  // folder others (or earlier runs) could have written to is never given.
  static const std::string dir = []() -> std::string {
    const std::string self = OwnLibraryPath();
    if (self.empty()) return {};
    // Kept static so that the atexit lambda, which cannot capture, can still reach them.
    static std::string folder;
    static std::string link;
    folder = std::string(g_get_user_runtime_dir()) + "/kru-webext-XXXXXX";
    // g_mkdtemp_full replaces the XXXXXX in place, which is why folder.data() is passed, and
    // creates the folder with mode 0700, so only the owner can use it. The runtime directory is
    // tried first and the temporary directory second.
    if (!g_mkdtemp_full(folder.data(), 0700)) {
      folder = std::string(g_get_tmp_dir()) + "/kru-webext-XXXXXX";
      if (!g_mkdtemp_full(folder.data(), 0700)) return {};
    }
    link = folder + "/libkru_webext.so";
    // If the link cannot be made, the still-empty folder is removed before giving up.
    if (symlink(self.c_str(), link.c_str()) != 0) {
      rmdir(folder.c_str());
      return {};
    }
    // Web processes load the library while they start, so the folder stays until this
    // process ends.
    std::atexit([] {
      // The link is removed first, because rmdir only removes an empty folder.
      unlink(link.c_str());
      rmdir(folder.c_str());
    });
    return folder;
  }();
  return dir;
}

// ---- HttpHeaders ----

HRESULT HttpHeaders::GetHeader(const std::string& name, std::string* value) {
  // Joins every value whose name matches (as HeaderNameEquals decides) with ", ", in insertion
  // order. For example, `Accept: a` plus `Accept: b` gives "a, b". With no match it returns
  // E_INVALIDARG and leaves *value untouched.
  if (!value) return E_POINTER;
  std::string joined;
  bool found = false;
  for (const auto& [n, v] : items_) {
    if (!HeaderNameEquals(n, name)) continue;
    if (found) joined += ", ";
    joined += v;
    found = true;
  }
  if (!found) return E_INVALIDARG;
  *value = std::move(joined);
  return S_OK;
}

HRESULT HttpHeaders::Contains(const std::string& name, bool* contains) {
  if (!contains) return E_POINTER;
  *contains = std::any_of(items_.begin(), items_.end(),
                          [&](const auto& item) { return HeaderNameEquals(item.first, name); });
  return S_OK;
}

// Refuses empty names, names containing a colon, CR or LF, and values containing CR or LF, so one
// header can never spill into extra lines. It then drops every earlier entry of that name and
// appends the new one at the end, which can change the header order.
HRESULT HttpHeaders::SetHeader(const std::string& name, const std::string& value) {
  if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
      value.find_first_of("\r\n") != std::string::npos) {
    return E_INVALIDARG;
  }
  RemoveHeader(name);
  items_.emplace_back(name, value);
  return S_OK;
}

// Removes every match and returns S_OK even when there was none.
HRESULT HttpHeaders::RemoveHeader(const std::string& name) {
  std::erase_if(items_, [&](const auto& item) { return HeaderNameEquals(item.first, name); });
  return S_OK;
}

// A copy of every pair, in order, duplicates included.
HRESULT HttpHeaders::GetAll(std::vector<std::pair<std::string, std::string>>* headers) {
  if (!headers) return E_POINTER;
  *headers = items_;
  return S_OK;
}

// ---- WebResourceResponse ----

HRESULT WebResourceResponse::get_StatusCode(int* status) {
  if (!status) return E_POINTER;
  *status = status_;
  return S_OK;
}
HRESULT WebResourceResponse::put_StatusCode(int status) {
  // Accepts 100 to 999 inclusive, the same range that CreateWebResourceResponse checks.
  if (status < 100 || status > 999) return E_INVALIDARG;
  status_ = status;
  return S_OK;
}
HRESULT WebResourceResponse::get_ReasonPhrase(std::string* reason) {
  if (!reason) return E_POINTER;
  *reason = reason_;
  return S_OK;
}
HRESULT WebResourceResponse::put_ReasonPhrase(const std::string& reason) {
  if (reason.find_first_of("\r\n") != std::string::npos) return E_INVALIDARG;
  reason_ = reason;
  return S_OK;
}
HRESULT WebResourceResponse::get_Headers(ICoreWebView2HttpHeaders** headers) {
  if (!headers) return E_POINTER;
  headers_->AddRef();
  *headers = headers_.get();
  return S_OK;
}
HRESULT WebResourceResponse::get_Content(ICoreWebView2Stream** content) {
  if (!content) return E_POINTER;
  // The content may be null; the call then still returns S_OK with a null pointer.
  if (content_) content_->AddRef();
  *content = content_.get();
  return S_OK;
}
// A null stream is accepted and clears the content.
HRESULT WebResourceResponse::put_Content(ICoreWebView2Stream* content) {
  content_ = content;
  return S_OK;
}

// ---- Environment ----

ComPtr<Environment> Environment::Create(const std::string& userDataFolder,
                                        const BrowserArguments& args, HRESULT* hr) {
  const std::string dataDir = userDataFolder + "/webkit/data";
  const std::string cacheDir = userDataFolder + "/webkit/cache";
  // Both folders are created under the user data folder with mode 0700. If either cannot be made,
  // the result is E_ACCESSDENIED and a null environment.
  if (g_mkdir_with_parents(dataDir.c_str(), 0700) != 0 ||
      g_mkdir_with_parents(cacheDir.c_str(), 0700) != 0) {
    *hr = E_ACCESSDENIED;
    return {};
  }
  ComPtr<Environment> env(new Environment());
  env->userDataFolder_ = userDataFolder;
  env->args_ = args;

  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", dataDir.c_str(), "base-cache-directory", cacheDir.c_str(), nullptr);
  // The context takes its own reference to the manager, which is why the local one can be dropped
  // below once cookies are set up.
  env->context_ = webkit_web_context_new_with_website_data_manager(manager);
  // Cookies go into an SQLite file inside the data folder, so they persist from one run to the
  // next.
  const std::string cookies = dataDir + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_object_unref(manager);

  // The user data given here is not read by OnSchemeRequest, which finds its host through the view
  // instead.
  webkit_web_context_register_uri_scheme(env->context_, kAppScheme, &Environment::OnSchemeRequest,
                                         env.get(), nullptr);
  g_signal_connect(env->context_, "download-started", G_CALLBACK(&Environment::OnDownloadStarted),
                   nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(env->context_);
  // Local: pages may load file:/// references (rewritten to this scheme in the web
  // process). Secure: secure context (crypto.subtle, service-worker-free APIs).
  webkit_security_manager_register_uri_scheme_as_local(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
  // Display isolated: only documents of the application's own origin may show its files.
  // Sandboxed and other opaque-origin frames would otherwise count as local too, and
  // media played through GStreamer is not tainted for them.
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, kAppScheme);
  AllowAppMediaInWebProcesses();

  const std::string extDir = WebExtensionDirectory();
  if (!extDir.empty())
    webkit_web_context_set_web_extensions_directory(env->context_, extDir.c_str());
  // Web security stays on unless the arguments turn it off. The application's own
  // documents may still read web APIs that send no CORS headers: their requests carry a
  // secret path prefix that the view's CORS allow-list names and the web process
  // removes before the request leaves; no other document learns the prefix.
  if (const std::string token = RandomToken(); !token.empty()) {
    // When no randomness is available the path stays empty, yet both strings are still handed to
    // the web processes as an "(ss)" pair.
    env->corsPath_ = "/kru-cors-" + token;
  }
  // Requests too large for the message channel are posted by the application's documents
  // to a path of the application scheme that only they learn.
  if (const std::string token = RandomToken(); !token.empty()) {
    env->bridgePath_ = "/kru-bridge-" + token;
  }
  webkit_web_context_set_web_extensions_initialization_user_data(
      env->context_, g_variant_new("(ss)", env->corsPath_.c_str(), env->bridgePath_.c_str()));
  // The document-viewer model is the least caching of WebKit's cache models.
  webkit_web_context_set_cache_model(env->context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  *hr = S_OK;
  return env;
}

Environment::~Environment() {
  if (context_) g_object_unref(context_);
}

// Checks the arguments at once, then defers creation to the main loop and returns S_OK before any
// view exists. The Pending record keeps the environment alive and a reference on the parent for
// the wait. If the parent has started to be destroyed by then, the handler gets E_INVALID_STATE
// and a null host.
HRESULT Environment::CreateCoreWebView2Controller(NativeParent nativeParent,
                                                  CreateControllerCompletedHandler handler) {
  auto* parent = static_cast<GtkWidget*>(nativeParent);
  if (!parent) return E_INVALIDARG;
  if (!GTK_IS_CONTAINER(parent)) return E_INVALIDARG;
  if (!handler) return E_POINTER;
  struct Pending {
    ComPtr<Environment> env;
    GtkWidget* parent;
    CreateControllerCompletedHandler handler;
  };
  auto* pending = new Pending{ComPtr<Environment>(this), parent, std::move(handler)};
  g_object_ref(parent);
  RunOnMainLoop(
      [](gpointer data) -> gboolean {
        std::unique_ptr<Pending> p(static_cast<Pending*>(data));
        HRESULT hr = S_OK;
        ComPtr<WebViewHost> host;
        if (gtk_widget_in_destruction(p->parent)) {
          hr = E_INVALID_STATE;
        } else {
          host = WebViewHost::Create(p->env.get(), p->parent, &hr);
        }
        g_object_unref(p->parent);
        CallHandler(p->handler, hr, host.get());
        return G_SOURCE_REMOVE;
      },
      pending);
  return S_OK;
}

// *response is nulled first, so every failure leaves it null. The bytes are wrapped in a memory
// stream and the header text is parsed into a header list. The caller receives one reference,
// taken by the AddRef below, and must release it.
HRESULT Environment::CreateWebResourceResponse(std::vector<std::uint8_t> content, int statusCode,
                                               const std::string& reasonPhrase,
                                               const std::string& headers,
                                               ICoreWebView2WebResourceResponse** response) {
  if (!response) return E_POINTER;
  *response = nullptr;
  if (statusCode < 100 || statusCode > 999 ||
      reasonPhrase.find_first_of("\r\n") != std::string::npos) {
    return E_INVALIDARG;
  }
  auto stream = MakeCom<MemoryStream>(std::move(content));
  auto hdrs = MakeCom<HttpHeaders>(ParseHeaderLines(headers));
  auto* r = new WebResourceResponse(ComPtr<ICoreWebView2Stream>(stream.get()), statusCode,
                                    reasonPhrase, hdrs);
  r->AddRef();
  *response = r;
  return S_OK;
}

HRESULT Environment::get_BrowserVersionString(std::string* version) {
  if (!version) return E_POINTER;
  *version = EngineVersion();
  return S_OK;
}

HRESULT Environment::get_UserDataFolder(std::string* folder) {
  if (!folder) return E_POINTER;
  *folder = userDataFolder_;
  return S_OK;
}

// The host is found through the "kru-host" data attached to the view. A request with no view, or a
// view with no host, finishes with a not-found error.
void Environment::OnSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto* host =
      view ? static_cast<WebViewHost*>(g_object_get_data(G_OBJECT(view), "kru-host")) : nullptr;
  if (host) {
    host->HandleSchemeRequest(request);
    return;
  }
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not Found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace kru::engine

using namespace kru;

// browserExecutableFolder is ignored. The WEBVIEW2_USER_DATA_FOLDER variable wins over the
// argument, and the argument wins over the default folder. Browser arguments come from the options
// when that string is non-empty, otherwise from WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS. The call
// returns S_OK at once, and the handler runs later on the main loop.
KRU_EXPORT HRESULT CreateCoreWebView2EnvironmentWithOptions(
    const char* browserExecutableFolder, const char* userDataFolder, void* options,
    const CreateEnvironmentCompletedHandler* handler) {
  (void)browserExecutableFolder;
  if (!handler || !*handler) return E_POINTER;
  auto pending = std::make_unique<engine::PendingEnvironment>();
  pending->handler = *handler;
  const char* envFolder = g_getenv("WEBVIEW2_USER_DATA_FOLDER");
  if (envFolder && *envFolder) {
    pending->userDataFolder = envFolder;
  } else if (userDataFolder && *userDataFolder) {
    pending->userDataFolder = userDataFolder;
  } else {
    pending->userDataFolder = engine::DefaultDataFolder();
  }
  // Trailing slashes are trimmed but a lone "/" is kept: "/a/b//" becomes "/a/b", while "/" stays
  // "/".
  while (pending->userDataFolder.size() > 1 && pending->userDataFolder.back() == '/') {
    pending->userDataFolder.pop_back();
  }
  // The options pointer is cast without any check of its type; null simply means no options.
  const auto* opts = static_cast<const CoreWebView2EnvironmentOptions*>(options);
  const char* envArgs = g_getenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
  if (opts && !opts->additionalBrowserArguments.empty()) {
    pending->args = engine::ParseBrowserArguments(opts->additionalBrowserArguments);
  } else if (envArgs) {
    pending->args = engine::ParseBrowserArguments(envArgs);
  }
  // Ownership passes to the idle source here, and CompleteEnvironment takes it back.
  engine::RunOnMainLoop(&engine::CompleteEnvironment, pending.release());
  return S_OK;
}

// Equivalent to passing null for the folder and options, so only the environment variables and the
// default folder apply.
KRU_EXPORT HRESULT CreateCoreWebView2Environment(const CreateEnvironmentCompletedHandler* handler) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler);
}

// Both version queries report the WebKitGTK version loaded at run time, whatever folder is given.
KRU_EXPORT HRESULT GetCoreWebView2BrowserVersionString(const char* browserExecutableFolder,
                                                       char** versionInfo) {
  (void)browserExecutableFolder;
  return engine::ReturnVersion(versionInfo);
}

KRU_EXPORT HRESULT GetAvailableCoreWebView2BrowserVersionString(const char* browserExecutableFolder,
                                                                char** versionInfo) {
  (void)browserExecutableFolder;
  return engine::ReturnVersion(versionInfo);
}

// Returns E_INVALIDARG, leaving *result untouched, when CompareVersions gives no value for the
// pair.
KRU_EXPORT HRESULT CompareBrowserVersions(const char* v1, const char* v2, int* result) {
  if (!v1 || !v2 || !result) return E_POINTER;
  const auto cmp = engine::CompareVersions(v1, v2);
  if (!cmp) return E_INVALIDARG;
  *result = *cmp;
  return S_OK;
}
