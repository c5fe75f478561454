// Browser engine interfaces of Kestrune.
//
// A small family of reference-counted interfaces shaped like the WebView2 COM API,
// implemented by the engine loader library of one backend (platform/engine/<backend>/;
// today WebKitGTK 4.1: libkru_webview2_loader.so, packed and extracted as
// "WebView2LoaderWin64.dll"). The runtime never links the engine: it loads the loader
// (platform/engine/loader_client.h) and reaches the engine only through the C exports
// declared at the end of this file and the interfaces they hand out. This header needs
// nothing but the standard library and also compiles after <windows.h>.
//
// Conventions
// - Every call returns an HRESULT; S_OK (or S_FALSE) on success, negative on failure.
// - Strings are UTF-8 std::string; nothing has to be freed by the caller except the
//   malloc()ed text of the two version exports.
// - Out-parameters of interface type receive an AddRef()ed pointer: wrap them in a
//   ComPtr (ComPtr::put() releases what it held before).
// - Objects and events live on the GTK main thread. Environment creation may be
//   requested from any thread; its completion runs on the main thread. Every other
//   call must be made on the main thread. The one call the engine makes elsewhere
//   is Read on the content stream of a response (see ICoreWebView2Stream).
// - Event handlers are std::function objects returning an HRESULT (ignored by the
//   engine). Event arguments are valid only during the call of the handler.
//
// URLs of the application
// Application documents are addressed as "file:///<path>" exactly as on Windows:
// Navigate("file:///index.html"), get_Source, NavigationStarting/NewWindowRequested
// get_Uri, WebResourceRequested request get_Uri and WebMessageReceived get_Source all
// use that form. Internally the engine serves them under its own scheme with a host
// (see kAppOrigin) and maps back and forth; absolute "file:///" references inside
// pages are redirected to the same handler.
//
// Hosting
// ICoreWebView2Environment::CreateCoreWebView2Controller takes the native parent
// (NativeParent). With WebKitGTK that is a GtkWidget*, best a GtkLayout (its own
// minimum size does not depend on the view) or a GtkFixed: put_Bounds places the view
// at the rectangle, in the parent's coordinates, and keeps it there across the
// parent's allocations. Until the first put_Bounds the parent sizes the view as it
// likes. Any other GtkContainer gets the view with gtk_container_add, and put_Bounds
// only sets its size request.
//
// What the engine does not give
// - FrameNavigationStarting/FrameNavigationCompleted are never raised: WebKitGTK does
//   not tell which frame a navigation decision is for. NavigationStarting is raised for
//   the top document only, when its load starts; cancelling it refuses the document's
//   request, and NavigationCompleted follows with OperationCanceled.
// - No DevTools protocol (GetDevToolsProtocolEventReceiver gives E_NOT_SUPPORTED).
// - No status bar; IsStatusBarEnabled is kept but changes nothing.
// - Inside the page, location.href and the origin are "kru-app://app/…", not file:///.
// - Notification.requestPermission() reaches PermissionRequested only from a user
//   gesture (WebKit's rule); without one WebKit answers "denied" by itself.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kru {

using HRESULT = std::int32_t;

// The results below carry the values Windows gives them. Where <windows.h> came first,
// its macros of the same names stand in for them.

#ifndef S_OK
inline constexpr HRESULT S_OK = 0;
#endif
#ifndef S_FALSE
inline constexpr HRESULT S_FALSE = 1;
#endif
#ifndef E_NOTIMPL
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
#endif
#ifndef E_NOINTERFACE
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
#endif
#ifndef E_POINTER
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
#endif
#ifndef E_ABORT
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
#endif
#ifndef E_FAIL
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
#endif
#ifndef E_UNEXPECTED
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
#endif
#ifndef E_ACCESSDENIED
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
#endif
#ifndef E_OUTOFMEMORY
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
#endif
#ifndef E_INVALIDARG
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
#endif
// HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED): the engine has no such facility.
#ifndef E_NOT_SUPPORTED
inline constexpr HRESULT E_NOT_SUPPORTED = static_cast<HRESULT>(0x80070032u);
#endif
// HRESULT_FROM_WIN32(ERROR_INVALID_STATE): the object was closed.
#ifndef E_INVALID_STATE
inline constexpr HRESULT E_INVALID_STATE = static_cast<HRESULT>(0x8007139Fu);
#endif
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
#ifndef E_FILE_NOT_FOUND
inline constexpr HRESULT E_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);
#endif

constexpr bool Succeeded(HRESULT hr) {
  return hr >= 0;
}
constexpr bool Failed(HRESULT hr) {
  return hr < 0;
}

// Origin under which application documents are served ("file:///x" <-> kAppOrigin + "/x").
inline constexpr const char* kAppScheme = "kru-app";
inline constexpr const char* kAppOrigin = "kru-app://app";

// The native widget or window a view is placed in: a GtkWidget* for the WebKitGTK
// backend, an HWND for a Windows one.
using NativeParent = void*;

struct EventRegistrationToken {
  std::int64_t value = 0;
};

struct RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// ---- enumerations (values as in the WebView2 API) ----

enum class WebErrorStatus : std::int32_t {
  Unknown = 0,
  CertificateCommonNameIsIncorrect = 1,
  CertificateExpired = 2,
  ClientCertificateContainsErrors = 3,
  CertificateRevoked = 4,
  CertificateIsInvalid = 5,
  ServerUnreachable = 6,
  Timeout = 7,
  ErrorHttpInvalidServerResponse = 8,
  ConnectionAborted = 9,
  ConnectionReset = 10,
  Disconnected = 11,
  CannotConnect = 12,
  HostNameNotResolved = 13,
  OperationCanceled = 14,
  RedirectFailed = 15,
  UnexpectedError = 16,
};

enum class PermissionKind : std::int32_t {
  UnknownPermission = 0,
  Microphone = 1,
  Camera = 2,
  Geolocation = 3,
  Notifications = 4,
  OtherSensors = 5,
  ClipboardRead = 6,
};

enum class PermissionState : std::int32_t { Default = 0, Allow = 1, Deny = 2 };

enum class ScriptDialogKind : std::int32_t { Alert = 0, Confirm = 1, Prompt = 2, BeforeUnload = 3 };

enum class ProcessFailedKind : std::int32_t {
  BrowserProcessExited = 0,
  RenderProcessExited = 1,
  RenderProcessUnresponsive = 2,
};

enum class KeyEventKind : std::int32_t {
  KeyDown = 0,
  KeyUp = 1,
  SystemKeyDown = 2,
  SystemKeyUp = 3
};

enum class MoveFocusReason : std::int32_t { Programmatic = 0, Next = 1, Previous = 2 };

enum class WebResourceContext : std::int32_t {
  All = 0,
  Document = 1,
  Stylesheet = 2,
  Image = 3,
  Media = 4,
  Font = 5,
  Script = 6,
  XmlHttpRequest = 7,
  Fetch = 8,
  TextTrack = 9,
  EventSource = 10,
  Websocket = 11,
  Manifest = 12,
  SignedExchange = 13,
  Ping = 14,
  CspViolationReport = 15,
  Other = 16,
};

enum class CapturePreviewImageFormat : std::int32_t { Png = 0, Jpeg = 1 };

// ---- reference counting ----

class IUnknown {
 public:
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

// Intrusive smart pointer for the interfaces above.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(T* p) : p_(p) {  // NOLINT: implicit like the COM smart pointers
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~ComPtr() { reset(); }
  ComPtr& operator=(const ComPtr& o) {
    if (this != &o) ComPtr(o).swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept {
    ComPtr(std::move(o)).swap(*this);
    return *this;
  }
  ComPtr& operator=(T* p) {
    ComPtr(p).swap(*this);
    return *this;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // For out-parameters: releases the current pointer, returns the slot to fill.
  T** put() {
    reset();
    return &p_;
  }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // Takes over a pointer whose reference the caller already owns.
  void attach(T* p) {
    reset();
    p_ = p;
  }
  T* detach() { return std::exchange(p_, nullptr); }
  void swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Base for implementations of the interfaces: Impl<ICoreWebView2Stream> etc.
template <class... Interfaces>
class RefCounted : public Interfaces... {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ~RefCounted() override = default;

 private:
  std::atomic<std::uint32_t> refs_{0};
};

// Creates an implementation object and returns it held by a ComPtr.
template <class T, class... Args>
ComPtr<T> MakeCom(Args&&... args) {
  return ComPtr<T>(new T(std::forward<Args>(args)...));
}

// ---- streams ----

// Byte sink/source used for previews and response bodies.
// The engine reads the content of a response lazily, on worker threads, one
// call at a time, and sends each piece on before asking for the next; a failed
// Read ends the load with an error even after the headers have gone out.
class ICoreWebView2Stream : public IUnknown {
 public:
  // Reads up to size bytes; *read gets the count (0 at the end).
  virtual HRESULT Read(void* buffer, std::size_t size, std::size_t* read) = 0;
  // Reads only what is ready now, never waiting: S_OK with *read > 0, or
  // S_FALSE with *read 0 when Read would have to wait (the end and failures
  // are told by Read alone). The engine may call it on the interface thread.
  virtual HRESULT ReadReady(void* buffer, std::size_t size, std::size_t* read) {
    (void)buffer;
    (void)size;
    if (read) *read = 0;
    return S_FALSE;
  }
  virtual HRESULT Write(const void* data, std::size_t size) = 0;
  // The number of bytes Read gives in all, when known beforehand; a response
  // whose content cannot tell is sent without a length.
  virtual HRESULT Stat(std::uint64_t* size) {
    (void)size;
    return E_NOTIMPL;
  }
};

// Growable in-memory stream: writes append, reads advance from position 0.
class MemoryStream final : public RefCounted<ICoreWebView2Stream> {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  HRESULT Read(void* buffer, std::size_t size, std::size_t* read) override {
    if (!read || (!buffer && size)) return E_POINTER;
    const std::size_t n = (std::min)(size, bytes_.size() - pos_);
    std::copy_n(bytes_.data() + pos_, n, static_cast<std::uint8_t*>(buffer));
    pos_ += n;
    *read = n;
    return S_OK;
  }
  HRESULT Write(const void* data, std::size_t size) override {
    if (!data && size) return E_POINTER;
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return S_OK;
  }
  HRESULT Stat(std::uint64_t* size) override {
    if (!size) return E_POINTER;
    *size = bytes_.size();
    return S_OK;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// ---- forward declarations ----

class ICoreWebView2;
class ICoreWebView2Controller;
class ICoreWebView2Environment;

template <class Sender, class Args>
using EventHandler = std::function<HRESULT(Sender* sender, Args* args)>;

// The sender and argument types of an EventHandler.
template <class Handler>
struct EventHandlerTypes;
template <class SenderType, class ArgsType>
struct EventHandlerTypes<std::function<HRESULT(SenderType*, ArgsType*)>> {
  using Sender = SenderType;
  using Args = ArgsType;
};

// ---- HTTP headers, request, response ----

class ICoreWebView2HttpHeaders : public IUnknown {
 public:
  // Names compare without regard to case; several values of one name are joined with ", ".
  virtual HRESULT GetHeader(const std::string& name,
                            std::string* value) = 0;  // E_INVALIDARG if absent
  virtual HRESULT Contains(const std::string& name, bool* contains) = 0;
  virtual HRESULT SetHeader(const std::string& name, const std::string& value) = 0;
  virtual HRESULT RemoveHeader(const std::string& name) = 0;
  virtual HRESULT GetAll(std::vector<std::pair<std::string, std::string>>* headers) = 0;
};

class ICoreWebView2WebResourceRequest : public IUnknown {
 public:
  virtual HRESULT get_Uri(std::string* uri) = 0;  // file:///… for application URLs
  virtual HRESULT get_Method(std::string* method) = 0;
  virtual HRESULT get_Headers(ICoreWebView2HttpHeaders** headers) = 0;
  virtual HRESULT get_Content(std::vector<std::uint8_t>* body) = 0;  // empty when none
};

class ICoreWebView2WebResourceResponse : public IUnknown {
 public:
  virtual HRESULT get_StatusCode(int* status) = 0;
  virtual HRESULT put_StatusCode(int status) = 0;
  virtual HRESULT get_ReasonPhrase(std::string* reason) = 0;
  virtual HRESULT put_ReasonPhrase(const std::string& reason) = 0;
  virtual HRESULT get_Headers(ICoreWebView2HttpHeaders** headers) = 0;
  virtual HRESULT get_Content(ICoreWebView2Stream** content) = 0;
  virtual HRESULT put_Content(ICoreWebView2Stream* content) = 0;
};

// ---- event arguments ----

class ICoreWebView2NavigationStartingEventArgs : public IUnknown {
 public:
  virtual HRESULT get_Uri(std::string* uri) = 0;
  virtual HRESULT get_IsUserInitiated(bool* userInitiated) = 0;
  virtual HRESULT get_IsRedirected(bool* redirected) = 0;
  virtual HRESULT get_RequestHeaders(ICoreWebView2HttpHeaders** headers) = 0;
  virtual HRESULT get_Cancel(bool* cancel) = 0;
  virtual HRESULT put_Cancel(bool cancel) = 0;
  virtual HRESULT get_NavigationId(std::uint64_t* id) = 0;
};

class ICoreWebView2NavigationCompletedEventArgs : public IUnknown {
 public:
  virtual HRESULT get_IsSuccess(bool* success) = 0;
  virtual HRESULT get_WebErrorStatus(WebErrorStatus* status) = 0;
  virtual HRESULT get_NavigationId(std::uint64_t* id) = 0;
};

class ICoreWebView2SourceChangedEventArgs : public IUnknown {
 public:
  virtual HRESULT get_IsNewDocument(bool* isNewDocument) = 0;
};

class ICoreWebView2ContentLoadingEventArgs : public IUnknown {
 public:
  virtual HRESULT get_IsErrorPage(bool* isErrorPage) = 0;
  virtual HRESULT get_NavigationId(std::uint64_t* id) = 0;
};

class ICoreWebView2NewWindowRequestedEventArgs : public IUnknown {
 public:
  virtual HRESULT get_Uri(std::string* uri) = 0;
  virtual HRESULT get_IsUserInitiated(bool* userInitiated) = 0;
  // Raised for links with a target and for window.open(). Handled true: nothing
  // happens. Left false: the engine never opens a window of its own; a user-initiated
  // http(s)/mailto address opens in the user's default browser, anything else is
  // dropped.
  virtual HRESULT get_Handled(bool* handled) = 0;
  virtual HRESULT put_Handled(bool handled) = 0;
};

class ICoreWebView2PermissionRequestedEventArgs : public IUnknown {
 public:
  virtual HRESULT get_Uri(std::string* uri) = 0;  // origin asking (file:///… for the app)
  virtual HRESULT get_PermissionKind(PermissionKind* kind) = 0;
  virtual HRESULT get_IsUserInitiated(bool* userInitiated) = 0;
  virtual HRESULT get_State(PermissionState* state) = 0;
  // Allow is honoured only for the application's own pages; for any other origin the
  // engine's default decision stands.
  virtual HRESULT put_State(PermissionState state) = 0;
};

// Raised only while default script dialogs are disabled. Accept() confirms; without it
// the dialog counts as cancelled.
class ICoreWebView2ScriptDialogOpeningEventArgs : public IUnknown {
 public:
  virtual HRESULT get_Uri(std::string* uri) = 0;
  virtual HRESULT get_Kind(ScriptDialogKind* kind) = 0;
  virtual HRESULT get_Message(std::string* message) = 0;
  virtual HRESULT get_DefaultText(std::string* text) = 0;
  virtual HRESULT get_ResultText(std::string* text) = 0;
  virtual HRESULT put_ResultText(const std::string& text) = 0;
  virtual HRESULT Accept() = 0;
};

class ICoreWebView2WebMessageReceivedEventArgs : public IUnknown {
 public:
  // URL of the document (top page or frame) that posted the message, file:///… for
  // application pages. Filled by the engine, not by the page. "null" when that document's
  // security origin is not the one its URL names or differs from an enclosing document's
  // (sandboxed and data: documents, anything framed by another origin).
  virtual HRESULT get_Source(std::string* source) = 0;
  virtual HRESULT get_WebMessageAsJson(std::string* json) = 0;
  // E_INVALIDARG when the message is not a JSON string.
  virtual HRESULT TryGetWebMessageAsString(std::string* text) = 0;
  // The JSON text without a copy (a message may hold a whole file); valid while these
  // arguments live.
  virtual HRESULT get_WebMessageAsJsonView(std::string_view* json) = 0;
  // A message may come with large strings beside its JSON text, each standing there as the
  // string "\u0000kru-part-<n>". This gives the text with those stand-ins and moves the
  // strings out, so they need not be written into the text and read back out of it; the
  // getters above then give the text with the stand-ins too. Empty `parts` for a message
  // that has none; E_NOTIMPL where the engine never sends any.
  virtual HRESULT TakeWebMessageParts(std::string_view* json, std::vector<std::string>* parts) {
    (void)json;
    (void)parts;
    return E_NOTIMPL;
  }
};

class ICoreWebView2WebResourceRequestedEventArgs : public IUnknown {
 public:
  virtual HRESULT get_Request(ICoreWebView2WebResourceRequest** request) = 0;
  virtual HRESULT get_Response(ICoreWebView2WebResourceResponse** response) = 0;  // null when none
  virtual HRESULT put_Response(ICoreWebView2WebResourceResponse* response) = 0;
  virtual HRESULT get_ResourceContext(WebResourceContext* context) = 0;
};

// A download the engine lets through: one the application's own content is, or one of a web
// address asked for with the user's gesture in an application document or in the top
// document. A frame of another site never starts one, and a web address without the user's
// gesture is refused; neither is raised. Nothing is written unless a handler sets
// ResultFilePath to a full path and leaves Cancel false.
class ICoreWebView2DownloadStartingEventArgs : public IUnknown {
 public:
  virtual HRESULT get_Uri(std::string* uri) = 0;
  // The file name the server or the page suggests, without any folder.
  virtual HRESULT get_SuggestedFileName(std::string* name) = 0;
  virtual HRESULT get_ResultFilePath(std::string* path) = 0;  // empty until set
  virtual HRESULT put_ResultFilePath(const std::string& path) = 0;
  virtual HRESULT get_Cancel(bool* cancel) = 0;
  virtual HRESULT put_Cancel(bool cancel) = 0;
};

class ICoreWebView2ProcessFailedEventArgs : public IUnknown {
 public:
  virtual HRESULT get_ProcessFailedKind(ProcessFailedKind* kind) = 0;
};

class ICoreWebView2MoveFocusRequestedEventArgs : public IUnknown {
 public:
  virtual HRESULT get_Reason(MoveFocusReason* reason) = 0;
  virtual HRESULT get_Handled(bool* handled) = 0;
  virtual HRESULT put_Handled(bool handled) = 0;
};

class ICoreWebView2AcceleratorKeyPressedEventArgs : public IUnknown {
 public:
  virtual HRESULT get_KeyEventKind(KeyEventKind* kind) = 0;
  // Windows virtual-key code of the key (VK_*), 0 for keys without one.
  virtual HRESULT get_VirtualKey(std::uint32_t* key) = 0;
  // Key data as Windows puts it in LPARAM: repeat count 1, scan code in bits 16-23,
  // extended-key bit 24, context bit 29 (Alt held), previous-state bit 30 and
  // transition bit 31 (key up).
  virtual HRESULT get_KeyEventLParam(std::int32_t* lParam) = 0;
  // Modifier state at the time of the key: bit 0 Shift, bit 1 Control, bit 2 Alt.
  virtual HRESULT get_Modifiers(std::uint32_t* modifiers) = 0;
  virtual HRESULT get_Handled(bool* handled) = 0;
  virtual HRESULT put_Handled(bool handled) = 0;  // true: the page never sees the key
};

class ICoreWebView2DevToolsProtocolEventReceivedEventArgs : public IUnknown {
 public:
  virtual HRESULT get_ParameterObjectAsJson(std::string* json) = 0;
};

// ---- settings ----

class ICoreWebView2Settings : public IUnknown {
 public:
  virtual HRESULT get_IsScriptEnabled(bool* value) = 0;
  virtual HRESULT put_IsScriptEnabled(bool value) = 0;
  virtual HRESULT get_IsWebMessageEnabled(bool* value) = 0;
  virtual HRESULT put_IsWebMessageEnabled(bool value) = 0;
  virtual HRESULT get_AreDefaultScriptDialogsEnabled(bool* value) = 0;
  virtual HRESULT put_AreDefaultScriptDialogsEnabled(bool value) = 0;
  virtual HRESULT get_IsStatusBarEnabled(bool* value) = 0;  // never shown by this engine
  virtual HRESULT put_IsStatusBarEnabled(bool value) = 0;
  virtual HRESULT get_AreDevToolsEnabled(bool* value) = 0;
  virtual HRESULT put_AreDevToolsEnabled(bool value) = 0;
  virtual HRESULT get_AreDefaultContextMenusEnabled(bool* value) = 0;
  virtual HRESULT put_AreDefaultContextMenusEnabled(bool value) = 0;
  virtual HRESULT get_IsZoomControlEnabled(bool* value) = 0;
  virtual HRESULT put_IsZoomControlEnabled(bool value) = 0;
  virtual HRESULT get_IsBuiltInErrorPageEnabled(bool* value) = 0;
  virtual HRESULT put_IsBuiltInErrorPageEnabled(bool value) = 0;
};

// ---- handlers ----

using ExecuteScriptCompletedHandler =
    std::function<HRESULT(HRESULT errorCode, const std::string& resultObjectAsJson)>;
using CapturePreviewCompletedHandler = std::function<HRESULT(HRESULT errorCode)>;
using AddScriptToExecuteOnDocumentCreatedCompletedHandler =
    std::function<HRESULT(HRESULT errorCode, const std::string& id)>;
using CreateControllerCompletedHandler =
    std::function<HRESULT(HRESULT result, ICoreWebView2Controller* controller)>;
using CreateEnvironmentCompletedHandler =
    std::function<HRESULT(HRESULT result, ICoreWebView2Environment* environment)>;

using NavigationStartingEventHandler =
    EventHandler<ICoreWebView2, ICoreWebView2NavigationStartingEventArgs>;
using NavigationCompletedEventHandler =
    EventHandler<ICoreWebView2, ICoreWebView2NavigationCompletedEventArgs>;
using SourceChangedEventHandler = EventHandler<ICoreWebView2, ICoreWebView2SourceChangedEventArgs>;
using ContentLoadingEventHandler =
    EventHandler<ICoreWebView2, ICoreWebView2ContentLoadingEventArgs>;
using NewWindowRequestedEventHandler =
    EventHandler<ICoreWebView2, ICoreWebView2NewWindowRequestedEventArgs>;
using WebResourceRequestedEventHandler =
    EventHandler<ICoreWebView2, ICoreWebView2WebResourceRequestedEventArgs>;
using ScriptDialogOpeningEventHandler =
    EventHandler<ICoreWebView2, ICoreWebView2ScriptDialogOpeningEventArgs>;
using PermissionRequestedEventHandler =
    EventHandler<ICoreWebView2, ICoreWebView2PermissionRequestedEventArgs>;
using ProcessFailedEventHandler = EventHandler<ICoreWebView2, ICoreWebView2ProcessFailedEventArgs>;
using DownloadStartingEventHandler =
    EventHandler<ICoreWebView2, ICoreWebView2DownloadStartingEventArgs>;
using WebMessageReceivedEventHandler =
    EventHandler<ICoreWebView2, ICoreWebView2WebMessageReceivedEventArgs>;
// HistoryChanged, DocumentTitleChanged, ContainsFullScreenElementChanged, WindowCloseRequested
using WebViewNotifyEventHandler = EventHandler<ICoreWebView2, IUnknown>;  // args is null

using ControllerNotifyEventHandler =
    EventHandler<ICoreWebView2Controller, IUnknown>;  // args is null
using MoveFocusRequestedEventHandler =
    EventHandler<ICoreWebView2Controller, ICoreWebView2MoveFocusRequestedEventArgs>;
using AcceleratorKeyPressedEventHandler =
    EventHandler<ICoreWebView2Controller, ICoreWebView2AcceleratorKeyPressedEventArgs>;

class ICoreWebView2DevToolsProtocolEventReceiver;
using DevToolsProtocolEventReceivedEventHandler =
    EventHandler<ICoreWebView2, ICoreWebView2DevToolsProtocolEventReceivedEventArgs>;

class ICoreWebView2DevToolsProtocolEventReceiver : public IUnknown {
 public:
  virtual HRESULT add_DevToolsProtocolEventReceived(
      DevToolsProtocolEventReceivedEventHandler handler, EventRegistrationToken* token) = 0;
  virtual HRESULT remove_DevToolsProtocolEventReceived(EventRegistrationToken token) = 0;
};

// ---- the events: one list each for the web view and the controller ----
//
// X(Name, HandlerType) per event, in the order of the interfaces.
// Each gives add_Name(HandlerType, EventRegistrationToken*) and remove_Name(token) below;
// implementations and subscribers expand the same lists.
#define KRU_WEBVIEW2_EVENTS(X)                                   \
  X(NavigationStarting, NavigationStartingEventHandler)          \
  X(NavigationCompleted, NavigationCompletedEventHandler)        \
  X(SourceChanged, SourceChangedEventHandler)                    \
  X(HistoryChanged, WebViewNotifyEventHandler)                   \
  X(ContentLoading, ContentLoadingEventHandler)                  \
  X(DocumentTitleChanged, WebViewNotifyEventHandler)             \
  X(NewWindowRequested, NewWindowRequestedEventHandler)          \
  X(FrameNavigationStarting, NavigationStartingEventHandler)     \
  X(FrameNavigationCompleted, NavigationCompletedEventHandler)   \
  X(WebResourceRequested, WebResourceRequestedEventHandler)      \
  X(ScriptDialogOpening, ScriptDialogOpeningEventHandler)        \
  X(PermissionRequested, PermissionRequestedEventHandler)        \
  X(ProcessFailed, ProcessFailedEventHandler)                    \
  X(WebMessageReceived, WebMessageReceivedEventHandler)          \
  X(ContainsFullScreenElementChanged, WebViewNotifyEventHandler) \
  X(WindowCloseRequested, WebViewNotifyEventHandler)             \
  X(DownloadStarting, DownloadStartingEventHandler)

#define KRU_CONTROLLER_EVENTS(X)                        \
  X(ZoomFactorChanged, ControllerNotifyEventHandler)    \
  X(MoveFocusRequested, MoveFocusRequestedEventHandler) \
  X(GotFocus, ControllerNotifyEventHandler)             \
  X(LostFocus, ControllerNotifyEventHandler)            \
  X(AcceleratorKeyPressed, AcceleratorKeyPressedEventHandler)

#define KRU_DECLARE_EVENT(Name, Handler)                                          \
  virtual HRESULT add_##Name(Handler handler, EventRegistrationToken* token) = 0; \
  virtual HRESULT remove_##Name(EventRegistrationToken token) = 0;

// ---- the web view ----

class ICoreWebView2 : public IUnknown {
 public:
  virtual HRESULT get_Settings(ICoreWebView2Settings** settings) = 0;
  virtual HRESULT get_Source(std::string* uri) = 0;  // "about:blank" before any navigation
  virtual HRESULT Navigate(const std::string& uri) = 0;
  virtual HRESULT NavigateToString(const std::string& htmlContent) = 0;
  virtual HRESULT GoBack() = 0;
  virtual HRESULT GoForward() = 0;
  virtual HRESULT Reload() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT get_CanGoBack(bool* canGoBack) = 0;
  virtual HRESULT get_CanGoForward(bool* canGoForward) = 0;
  virtual HRESULT get_DocumentTitle(std::string* title) = 0;
  // Process id of the web content process, 0 until the first document runs.
  virtual HRESULT get_BrowserProcessId(std::uint32_t* pid) = 0;
  virtual HRESULT get_ContainsFullScreenElement(bool* contains) = 0;

  // Result: JSON of the script's completion value ("null" for undefined, for values
  // that have no JSON form and when the script throws).
  virtual HRESULT ExecuteScript(const std::string& javaScript,
                                ExecuteScriptCompletedHandler handler) = 0;
  // Runs in every frame at document start, before the page's own scripts. The handler
  // may be empty.
  virtual HRESULT AddScriptToExecuteOnDocumentCreated(
      const std::string& javaScript,
      AddScriptToExecuteOnDocumentCreatedCompletedHandler handler) = 0;
  virtual HRESULT RemoveScriptToExecuteOnDocumentCreated(const std::string& id) = 0;
  // To the top document's window.chrome.webview "message" listeners; posted while a
  // WebMessageReceived handler runs, to the document that sent that message (dropped
  // when it is gone). E_INVALIDARG for text that is not JSON.
  virtual HRESULT PostWebMessageAsJson(const std::string& webMessageAsJson) = 0;
  virtual HRESULT PostWebMessageAsString(const std::string& webMessageAsString) = 0;
  // The document a message posted now would go to, for a reply posted later, when the
  // handler has returned, with PostWebMessageAsJsonTo (0: the top document).
  virtual HRESULT get_ReplyTarget(std::uint64_t* target) = 0;
  virtual HRESULT PostWebMessageAsJsonTo(std::uint64_t target,
                                         const std::string& webMessageAsJson) = 0;

  // uri: "*" for all, or a pattern with "*" wildcards matched against the file:///… form.
  virtual HRESULT AddWebResourceRequestedFilter(const std::string& uri,
                                                WebResourceContext context) = 0;
  virtual HRESULT RemoveWebResourceRequestedFilter(const std::string& uri,
                                                   WebResourceContext context) = 0;

  // Writes the visible part of the view to stream; handler runs on completion.
  virtual HRESULT CapturePreview(CapturePreviewImageFormat format, ICoreWebView2Stream* stream,
                                 CapturePreviewCompletedHandler handler) = 0;

  // Always E_NOT_SUPPORTED: the engine has no DevTools protocol.
  virtual HRESULT GetDevToolsProtocolEventReceiver(
      const std::string& eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) = 0;

  KRU_WEBVIEW2_EVENTS(KRU_DECLARE_EVENT)
};

// ---- the controller: the view inside its parent widget ----

class ICoreWebView2Controller : public IUnknown {
 public:
  virtual HRESULT get_CoreWebView2(ICoreWebView2** webView) = 0;  // E_INVALID_STATE after Close
  virtual HRESULT get_Bounds(RECT* bounds) = 0;
  virtual HRESULT put_Bounds(RECT bounds) = 0;  // in the parent's coordinates
  virtual HRESULT get_IsVisible(bool* visible) = 0;
  virtual HRESULT put_IsVisible(bool visible) = 0;
  virtual HRESULT get_ZoomFactor(double* factor) = 0;
  virtual HRESULT put_ZoomFactor(double factor) = 0;  // E_INVALIDARG unless > 0
  // Programmatic/Next/Previous: gives the keyboard focus to the view.
  virtual HRESULT MoveFocus(MoveFocusReason reason) = 0;
  virtual HRESULT get_ParentWindow(NativeParent* parent) = 0;
  virtual HRESULT NotifyParentWindowPositionChanged() = 0;
  // Destroys the view; later calls on the controller or its web view give E_INVALID_STATE.
  virtual HRESULT Close() = 0;

  KRU_CONTROLLER_EVENTS(KRU_DECLARE_EVENT)
};

// ---- the environment ----

class ICoreWebView2Environment : public IUnknown {
 public:
  // parent: with WebKitGTK a GtkLayout, GtkFixed or other GtkContainer (see Hosting). The
  // handler runs on the main thread after this call has returned.
  virtual HRESULT CreateCoreWebView2Controller(NativeParent parent,
                                               CreateControllerCompletedHandler handler) = 0;
  // headers: "Name: value" lines separated by CR LF or LF. The content is moved into
  // the response.
  virtual HRESULT CreateWebResourceResponse(std::vector<std::uint8_t> content, int statusCode,
                                            const std::string& reasonPhrase,
                                            const std::string& headers,
                                            ICoreWebView2WebResourceResponse** response) = 0;
  virtual HRESULT get_BrowserVersionString(std::string* version) = 0;
  // Folder that holds cookies, local storage and IndexedDB.
  virtual HRESULT get_UserDataFolder(std::string* folder) = 0;
};

// Optional options of CreateCoreWebView2EnvironmentWithOptions (passed as void*).
// Set fields win over the environment variables.
struct CoreWebView2EnvironmentOptions {
  std::string additionalBrowserArguments;  // same syntax as WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS
};

}  // namespace kru

// ---- C exports of the loader library ----
//
// Environment variables read at environment creation:
//   WEBVIEW2_USER_DATA_FOLDER: data folder (else the userDataFolder argument, else
//     "$XDG_DATA_HOME/kestrune/webview-data").
//   WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS: of these flags only the ones with an engine
//     equivalent act: --disable-web-security (every frame may then read every origin
//     and local file: only for projects that ask for it),
//     --autoplay-policy=no-user-gesture-required,
//     --enable-logging / --disable-logging (console messages to stderr or not);
//     others are ignored.
// browserExecutableFolder is accepted and ignored (the engine is the system WebKitGTK).
extern "C" {
// handler may be called on the main thread only after the export has returned.
typedef kru::HRESULT (*PFN_CreateCoreWebView2Environment)(
    const kru::CreateEnvironmentCompletedHandler* handler);
typedef kru::HRESULT (*PFN_CreateCoreWebView2EnvironmentWithOptions)(
    const char* browserExecutableFolder, const char* userDataFolder, void* options,
    const kru::CreateEnvironmentCompletedHandler* handler);
// *versionInfo is malloc()ed ("2.50.6"); the caller free()s it.
typedef kru::HRESULT (*PFN_GetCoreWebView2BrowserVersionString)(const char* browserExecutableFolder,
                                                                char** versionInfo);
typedef kru::HRESULT (*PFN_GetAvailableCoreWebView2BrowserVersionString)(
    const char* browserExecutableFolder, char** versionInfo);
// *result: -1, 0 or 1 as v1 is lower than, equal to or higher than v2 (dotted numbers).
typedef kru::HRESULT (*PFN_CompareBrowserVersions)(const char* v1, const char* v2, int* result);
}
