// The COM interfaces of the Microsoft Edge WebView2 engine that the Windows backend calls,
// declared here from the engine's published Win32 reference (learn.microsoft.com,
// "WebView2 Win32 C++ ICoreWebView2..." pages) and the vtable listings of its public
// language bindings' documentation (docs.rs), which give the methods in their ABI order.
//
// A COM vtable is an array of function pointers in declaration order, so every interface
// below lists its methods in exactly that order, up to the last one this backend calls;
// methods this backend never calls still hold their place (their parameters may be typed
// loosely, e.g. ::IUnknown* or void*, which has the same ABI). Only the first version of
// each interface is declared: later versions (ICoreWebView2_2...) are reached through
// QueryInterface and are not used yet.
//
// The interface identifiers are not part of the vtable ABI: the engine hands this backend
// typed pointers and calls our handlers through the pointers we give it, so a wrong IID
// only makes a QueryInterface for that interface fail. They are written down from the SDK
// reference as remembered, not read from a header, and are to be checked on a machine with
// the real engine (see src/platform/engine/README.md, "On Windows").
//
// Strings the engine returns through LPWSTR* are CoTaskMemAlloc()ed and freed by the
// caller with CoTaskMemFree(); strings passed in stay the caller's.
#pragma once

#include <objidl.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

namespace kru::win32::com {

// Identifies one handler added to an event; passed by value to the remove_ methods.
struct EventRegistrationToken {
  // Opaque to this backend: the engine fills it in through add_, and its only use is to be handed
  // back to the matching remove_ on the same object. Being an 8-byte struct passed by value, its
  // size is part of every remove_ signature.
  std::int64_t value;
};

// The engine's enumerations are 32-bit; their values are those of platform/engine/webview2.h.
using WebErrorStatus = std::int32_t;
using MoveFocusReason = std::int32_t;
using ProcessFailedKind = std::int32_t;
using WebResourceContext = std::int32_t;
using PermissionKind = std::int32_t;
using PermissionState = std::int32_t;
using ScriptDialogKind = std::int32_t;
using KeyEventKind = std::int32_t;
using CapturePreviewImageFormat = std::int32_t;

// Plain data copied out by get_PhysicalKeyStatus. Its six 4-byte fields make 24 bytes with no
// padding, so field order is binary layout just like a vtable's method order. Inserting or
// reordering a field would misplace every later one.
struct PhysicalKeyStatus {
  UINT32 RepeatCount;
  UINT32 ScanCode;
  // BOOL is a 4-byte int, not C++ bool. Declaring these four as bool would change both their size
  // and the offsets that follow.
  BOOL IsExtendedKey;
  BOOL IsMenuKeyDown;
  BOOL WasKeyDown;
  BOOL IsKeyReleased;
};

// Declared ahead because handler and args interfaces below name these before their full
// declarations. Those signatures only take pointers, and a pointer to an incomplete type is enough
// for them.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2WebResourceResponse;

// A handler interface: IUnknown and one Invoke.
#define KRU_WV2_HANDLER(Name, IidInitializer, ...)               \
  struct Name : public ::IUnknown {                              \
    static constexpr IID kIid = IidInitializer;                  \
    virtual ::HRESULT STDMETHODCALLTYPE Invoke(__VA_ARGS__) = 0; \
  };
// Expands to a GUID initializer laid out as {Data1, Data2, Data3, {Data4[0..7]}}, matching the
// Windows GUID struct. Each kIid is therefore a constant expression. Static constexpr data members
// are implicitly inline in C++17, so no definition in a source file is needed. The macro is
// #undef'd after the last interface.
#define KRU_WV2_IID(l, w1, w2, b0, b1, b2, b3, b4, b5, b6, b7) \
  {                                                            \
    l, w1, w2, {                                               \
      b0, b1, b2, b3, b4, b5, b6, b7                           \
    }                                                          \
  }

// ---- HTTP headers, request, response ----

struct ICoreWebView2HttpHeadersCollectionIterator : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x0702fc30, 0xf43b, 0x47bb, 0xab, 0x52, 0xa4, 0x2c, 0xb5, 0x52, 0xad, 0x9f);
  // Name and value come back as two separately allocated strings, so a reader frees both even when
  // it needs only one.
  virtual ::HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) = 0;
  // One walk over a collection reads get_HasCurrentHeader, then GetCurrentHeader, then MoveNext.
  // MoveNext's BOOL reports whether another header follows, and these three occupy slots 3, 4 and
  // 5.
  virtual ::HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* hasCurrent) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasNext) = 0;
};

struct ICoreWebView2HttpRequestHeaders : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0xe86cac0e, 0x5523, 0x465c, 0xb5, 0x36, 0x8f, 0xb9, 0xfc, 0x8c, 0x8c, 0x60);
  // GetHeader yields one value for a name. GetHeaders hands back an iterator over every header
  // with that name. The iterator follows the usual COM out-pointer rule: the caller owns one
  // reference and must Release it.
  virtual ::HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE
  GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) = 0;
  // Request headers can be set or removed by name. The response headers below have no setter or
  // remover, only AppendHeader.
  virtual ::HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) = 0;
};

struct ICoreWebView2HttpResponseHeaders : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x03c5ff5a, 0x9b45, 0x4a88, 0x88, 0x1c, 0x89, 0xa9, 0xf3, 0x28, 0x61, 0x9c);
  virtual ::HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE
  GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) = 0;
};

struct ICoreWebView2WebResourceRequest : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x97055cd4, 0x512c, 0x4264, 0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5);
  // Uri, Method and Content each have get_ and put_ in adjacent slots, get_ first. Headers can
  // only be read, through the object that get_Headers returns.
  virtual ::HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;
  // The body travels as an IStream. A stream from get_Content carries a reference the caller must
  // Release. put_Content borrows the caller's pointer under COM's in-parameter rule and does not
  // take the caller's reference.
  virtual ::HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;
};

struct ICoreWebView2WebResourceResponse : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0xaafcc94f, 0xfa27, 0x48fd, 0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9);
  // Body, status code and reason phrase can all be replaced after creation; the headers are
  // reached only through get_Headers.
  virtual ::HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) = 0;
  // The status code is a plain int with no enumeration, so any value, say 404, passes these
  // declarations unchecked.
  virtual ::HRESULT STDMETHODCALLTYPE get_StatusCode(int* statusCode) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_StatusCode(int statusCode) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reasonPhrase) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reasonPhrase) = 0;
};

// ---- event arguments ----

struct ICoreWebView2NavigationStartingEventArgs : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x5b495469, 0xe119, 0x438a, 0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49);
  // Shared by NavigationStarting and FrameNavigationStarting, whose add_ methods take the same
  // handler interface.
  virtual ::HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* isRedirected) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE
  get_RequestHeaders(ICoreWebView2HttpRequestHeaders** requestHeaders) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
  // put_Cancel is the only setter on these args; the other six members only read.
  virtual ::HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
  // A UINT64, the same type as the navigation id in the ContentLoading and NavigationCompleted
  // args, so ids from the three events compare directly.
  virtual ::HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;
};

struct ICoreWebView2NavigationCompletedEventArgs : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x30d68b7d, 0x20d9, 0x4752, 0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1);
  // The outcome comes in two separate reads: IsSuccess as a BOOL and WebErrorStatus as an int32
  // code.
  virtual ::HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_WebErrorStatus(WebErrorStatus* webErrorStatus) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;
};

struct ICoreWebView2SourceChangedEventArgs : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x31e0e545, 0x1dba, 0x4266, 0x89, 0x14, 0xf6, 0x38, 0x48, 0xa1, 0xf7, 0xd7);
  virtual ::HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* isNewDocument) = 0;
};

struct ICoreWebView2ContentLoadingEventArgs : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x0c8a1275, 0x9b6b, 0x4901, 0x87, 0xad, 0x70, 0xdf, 0x25, 0xba, 0xfa, 0x6e);
  virtual ::HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* isErrorPage) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;
};

struct ICoreWebView2NewWindowRequestedEventArgs : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x34acb11c, 0xfc37, 0x4418, 0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9);
  virtual ::HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  // put_NewWindow takes a full ICoreWebView2, the interface forward-declared above.
  virtual ::HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) = 0;
  // Here put_Handled comes before get_Handled, while the MoveFocusRequested and
  // AcceleratorKeyPressed args put get_ first. Order is copied per interface and cannot be
  // normalised across them.
  virtual ::HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
};

struct ICoreWebView2PermissionRequestedEventArgs : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x973ae2ef, 0xff18, 0x4894, 0x8f, 0xb2, 0x3c, 0x75, 0x8f, 0x04, 0x68, 0x10);
  virtual ::HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  // PermissionKind and PermissionState are 32-bit values. put_State is the only setter; the other
  // four members read.
  virtual ::HRESULT STDMETHODCALLTYPE get_PermissionKind(PermissionKind* kind) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_State(PermissionState* state) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_State(PermissionState state) = 0;
};

struct ICoreWebView2ScriptDialogOpeningEventArgs : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x7390bb70, 0xabe0, 0x4843, 0x95, 0x29, 0xf1, 0x43, 0xb3, 0x1b, 0x03, 0xd6);
  virtual ::HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_Kind(ScriptDialogKind* kind) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) = 0;
  // Accept is slot 6, counting IUnknown's three, between get_Message and get_DefaultText. Moving
  // it to the end would send a get_DefaultText call into whatever sits in slot 7 instead.
  virtual ::HRESULT STDMETHODCALLTYPE Accept() = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* defaultText) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* resultText) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR resultText) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x8155a9a4, 0x1474, 0x4a86, 0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca);
  virtual ::HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x0f99a40c, 0xe962, 0x4207, 0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49);
  virtual ::HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
  // One message, three reads: get_Source for the sender's URI, get_WebMessageAsJson for JSON text,
  // and TryGetWebMessageAsString for a plain string, each an allocated wide string.
  virtual ::HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* webMessageAsJson) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* webMessageAsString) = 0;
};

struct ICoreWebView2WebResourceRequestedEventArgs : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x453e667f, 0x12c7, 0x49d4, 0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a);
  // get_Request and get_Response hand out references the caller owns. put_Response installs a
  // response the caller built, for example through the environment's CreateWebResourceResponse.
  virtual ::HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE GetDeferral(::IUnknown** deferral) = 0;
  // Reports the same int32 WebResourceContext that AddWebResourceRequestedFilter and
  // RemoveWebResourceRequestedFilter take.
  virtual ::HRESULT STDMETHODCALLTYPE get_ResourceContext(WebResourceContext* context) = 0;
};

struct ICoreWebView2MoveFocusRequestedEventArgs : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x2d6aa13b, 0x3839, 0x4a15, 0x92, 0xfc, 0xd8, 0x8b, 0x3c, 0x0d, 0x9c, 0x9d);
  // The int32 MoveFocusReason here is the same type the controller's MoveFocus takes.
  virtual ::HRESULT STDMETHODCALLTYPE get_Reason(MoveFocusReason* reason) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) = 0;
};

struct ICoreWebView2AcceleratorKeyPressedEventArgs : public ::IUnknown {
  static constexpr IID kIid =
      KRU_WV2_IID(0x9f760f8a, 0xfb79, 0x42be, 0x99, 0x90, 0x7b, 0x56, 0x90, 0x0f, 0xa9, 0xc7);
  // KeyEventKind is a 32-bit enumeration value, and the virtual key is a UINT.
  virtual ::HRESULT STDMETHODCALLTYPE get_KeyEventKind(KeyEventKind* keyEventKind) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) = 0;
  // A 32-bit INT, not an LPARAM, so on a 64-bit build only the low 32 bits of a window message's
  // lParam fit.
  virtual ::HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) = 0;
  // Copies the key state into a caller-owned PhysicalKeyStatus; nothing is allocated and nothing
  // needs freeing.
  virtual ::HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(PhysicalKeyStatus* status) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// ---- handlers ----

KRU_WV2_HANDLER(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                KRU_WV2_IID(0x4e8a3389, 0xc9d8, 0x4bd2, 0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1,
                            0x4d),
                ::HRESULT errorCode, ICoreWebView2Environment* createdEnvironment)
KRU_WV2_HANDLER(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                KRU_WV2_IID(0x6c4819f3, 0xc9b7, 0x4260, 0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6,
                            0x8c),
                ::HRESULT errorCode, ICoreWebView2Controller* createdController)
KRU_WV2_HANDLER(ICoreWebView2ExecuteScriptCompletedHandler,
                KRU_WV2_IID(0x49511172, 0xcc67, 0x4bca, 0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4,
                            0xcc),
                ::HRESULT errorCode, LPCWSTR resultObjectAsJson)
KRU_WV2_HANDLER(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                KRU_WV2_IID(0xb99369f3, 0x9b11, 0x47b5, 0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea,
                            0x17),
                ::HRESULT errorCode, LPCWSTR id)
KRU_WV2_HANDLER(ICoreWebView2CapturePreviewCompletedHandler,
                KRU_WV2_IID(0x697e05e9, 0x3d8f, 0x45fa, 0x96, 0xf4, 0x8f, 0xfe, 0x1e, 0xde, 0xda,
                            0xf5),
                ::HRESULT errorCode)
KRU_WV2_HANDLER(ICoreWebView2NavigationStartingEventHandler,
                KRU_WV2_IID(0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76,
                            0xe3),
                ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args)
KRU_WV2_HANDLER(ICoreWebView2ContentLoadingEventHandler,
                KRU_WV2_IID(0x364471e7, 0xf2be, 0x4910, 0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c,
                            0x4b),
                ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs* args)
KRU_WV2_HANDLER(ICoreWebView2SourceChangedEventHandler,
                KRU_WV2_IID(0x3c067f9f, 0x5388, 0x4772, 0x8b, 0x48, 0x79, 0xf7, 0xef, 0x1a, 0xb3,
                            0x7c),
                ICoreWebView2* sender, ICoreWebView2SourceChangedEventArgs* args)
KRU_WV2_HANDLER(ICoreWebView2HistoryChangedEventHandler,
                KRU_WV2_IID(0xc79a420c, 0xefd9, 0x4058, 0x92, 0x95, 0x3e, 0x8b, 0x4b, 0xca, 0xb6,
                            0x45),
                ICoreWebView2* sender, ::IUnknown* args)
KRU_WV2_HANDLER(ICoreWebView2NavigationCompletedEventHandler,
                KRU_WV2_IID(0xd33a35bf, 0x1c49, 0x4f98, 0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe,
                            0x1c),
                ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args)
KRU_WV2_HANDLER(ICoreWebView2ScriptDialogOpeningEventHandler,
                KRU_WV2_IID(0xef381bf9, 0xafa8, 0x4e37, 0x91, 0xc4, 0x8a, 0xc4, 0x85, 0x24, 0xbd,
                            0xfb),
                ICoreWebView2* sender, ICoreWebView2ScriptDialogOpeningEventArgs* args)
KRU_WV2_HANDLER(ICoreWebView2PermissionRequestedEventHandler,
                KRU_WV2_IID(0x15e1c6a3, 0xc72a, 0x4df3, 0x91, 0xd7, 0xd0, 0x97, 0xfb, 0xec, 0x6b,
                            0xfd),
                ICoreWebView2* sender, ICoreWebView2PermissionRequestedEventArgs* args)
KRU_WV2_HANDLER(ICoreWebView2ProcessFailedEventHandler,
                KRU_WV2_IID(0x79e0aea4, 0x990b, 0x42d9, 0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7,
                            0xf1),
                ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args)
KRU_WV2_HANDLER(ICoreWebView2WebMessageReceivedEventHandler,
                KRU_WV2_IID(0x57213f19, 0x00e6, 0x49fa, 0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb,
                            0xd2),
                ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args)
KRU_WV2_HANDLER(ICoreWebView2NewWindowRequestedEventHandler,
                KRU_WV2_IID(0xd4c185fe, 0xc81c, 0x4989, 0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56,
                            0x51),
                ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args)
KRU_WV2_HANDLER(ICoreWebView2DocumentTitleChangedEventHandler,
                KRU_WV2_IID(0xf5f2b923, 0x953e, 0x4042, 0x9f, 0x95, 0xf3, 0xa1, 0x18, 0xe1, 0xaf,
                            0xd4),
                ICoreWebView2* sender, ::IUnknown* args)
KRU_WV2_HANDLER(ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                KRU_WV2_IID(0xe45d98b1, 0xafef, 0x45be, 0x8b, 0xaf, 0x6c, 0x77, 0x28, 0x86, 0x7f,
                            0x73),
                ICoreWebView2* sender, ::IUnknown* args)
KRU_WV2_HANDLER(ICoreWebView2WebResourceRequestedEventHandler,
                KRU_WV2_IID(0xab00b74c, 0x15f1, 0x4646, 0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d,
                            0x71),
                ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args)
KRU_WV2_HANDLER(ICoreWebView2WindowCloseRequestedEventHandler,
                KRU_WV2_IID(0x5c19e9e0, 0x092f, 0x486b, 0xaf, 0xfa, 0xca, 0x82, 0x31, 0x91, 0x30,
                            0x39),
                ICoreWebView2* sender, ::IUnknown* args)
KRU_WV2_HANDLER(ICoreWebView2ZoomFactorChangedEventHandler,
                KRU_WV2_IID(0xb52d71d6, 0xc4df, 0x4543, 0xa9, 0x0c, 0x64, 0xa3, 0xe6, 0x0f, 0x38,
                            0xcb),
                ICoreWebView2Controller* sender, ::IUnknown* args)
KRU_WV2_HANDLER(ICoreWebView2MoveFocusRequestedEventHandler,
                KRU_WV2_IID(0x69035451, 0x6dc7, 0x4cb8, 0x9b, 0xce, 0xb2, 0xbd, 0x70, 0xad, 0x28,
                            0x9f),
                ICoreWebView2Controller* sender, ICoreWebView2MoveFocusRequestedEventArgs* args)
// GotFocus and LostFocus share this one.
KRU_WV2_HANDLER(ICoreWebView2FocusChangedEventHandler,
                KRU_WV2_IID(0x05ea24bd, 0x6452, 0x4926, 0x90, 0x14, 0x4b, 0x82, 0xb4, 0x98, 0x13,
                            0x5d),
                ICoreWebView2Controller* sender, ::IUnknown* args)
KRU_WV2_HANDLER(ICoreWebView2AcceleratorKeyPressedEventHandler,
                KRU_WV2_IID(0xb29c7e28, 0xfa79, 0x41a8, 0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc,
                            0xb2),
                ICoreWebView2Controller* sender, ICoreWebView2AcceleratorKeyPressedEventArgs* args)

#undef KRU_WV2_HANDLER

// ---- settings ----

struct ICoreWebView2Settings : public ::IUnknown {
  // Nine get_/put_ pairs of BOOL values, each get_ in the lower slot, taking slots 3 through 20
  // after IUnknown's three.
  static constexpr IID kIid =
      KRU_WV2_IID(0xe562e4f0, 0xd7fa, 0x43ac, 0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00);
  virtual ::HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) = 0;
  // Keeping this pair matters even though the settings adapter forwards no accessor for it.
  // Without it, IsZoomControlEnabled and IsBuiltInErrorPageEnabled would each shift down two
  // slots, and a call to get_IsZoomControlEnabled would reach the engine's
  // get_AreHostObjectsAllowed.
  virtual ::HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) = 0;
};

// ---- the web view (all 58 methods of the first version) ----

struct ICoreWebView2 : public ::IUnknown {
  // The 58 methods sit in slots 3 through 60 after IUnknown's three. For example, get_Settings is
  // slot 3, Navigate is slot 5, GoBack is slot 38 and Stop is slot 41.
  static constexpr IID kIid =
      KRU_WV2_IID(0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e);
  virtual ::HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;
  // Every event is an add_/remove_ pair in adjacent slots: add_ writes a token, and remove_ takes
  // that token back by value.
  virtual ::HRESULT STDMETHODCALLTYPE add_NavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_ContentLoading(
      ICoreWebView2ContentLoadingEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_SourceChanged(
      ICoreWebView2SourceChangedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_HistoryChanged(
      ICoreWebView2HistoryChangedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
      ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;
  // Frame events reuse the top-level handler interfaces, so one handler type and one args type
  // serve both the top-level and frame forms of navigation starting and completed.
  virtual ::HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE
  remove_FrameNavigationStarting(EventRegistrationToken token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(
      ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE
  remove_FrameNavigationCompleted(EventRegistrationToken token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(
      ICoreWebView2ScriptDialogOpeningEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_PermissionRequested(
      ICoreWebView2PermissionRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_ProcessFailed(
      ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;
  // The completion handler delivers an id as text. That same text is what
  // RemoveScriptToExecuteOnDocumentCreated takes to undo the registration.
  virtual ::HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
  // The HRESULT covers only the request. The script's result comes through the handler's Invoke as
  // an error code and JSON text.
  virtual ::HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
  // The image is written into the caller's IStream, and completion is reported through the
  // handler. imageFormat is a 32-bit format code.
  virtual ::HRESULT STDMETHODCALLTYPE
  CapturePreview(CapturePreviewImageFormat imageFormat, IStream* imageStream,
                 ICoreWebView2CapturePreviewCompletedHandler* handler) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE Reload() = 0;
  virtual ::HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
      ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR methodName,
                                                                 LPCWSTR parametersAsJson,
                                                                 ::IUnknown* handler) = 0;
  // A UINT32 process id, which the adapter copies unchanged into a std::uint32_t.
  virtual ::HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE GoBack() = 0;
  virtual ::HRESULT STDMETHODCALLTYPE GoForward() = 0;
  // Slot 40, between GoForward at 39 and Stop at 41.
  virtual ::HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR eventName,
                                                                       ::IUnknown** receiver) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
      ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(
      ICoreWebView2DocumentTitleChangedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) = 0;
  // The title comes back as an allocated wide string, like get_Source, and the adapter reads both
  // through ReadCoTaskText.
  virtual ::HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, void* object) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
      EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE
  remove_ContainsFullScreenElementChanged(EventRegistrationToken token) = 0;
  // The BOOL read by the adapter's get_ContainsFullScreenElement; the matching change event
  // occupies the two slots just before it.
  virtual ::HRESULT STDMETHODCALLTYPE
  get_ContainsFullScreenElement(BOOL* containsFullScreenElement) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
      ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) = 0;
  // A filter is identified by a URI and a WebResourceContext; removing one takes the same pair
  // that added it.
  virtual ::HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, WebResourceContext resourceContext) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE
  RemoveWebResourceRequestedFilter(LPCWSTR uri, WebResourceContext resourceContext) = 0;
  // The last two slots, 59 and 60.
  virtual ::HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(
      ICoreWebView2WindowCloseRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) = 0;
};

// ---- the controller (all 23 methods of the first version) ----

struct ICoreWebView2Controller : public ::IUnknown {
  // Its 23 methods sit in slots 3 through 25. The last, get_CoreWebView2, yields the kind of
  // ICoreWebView2 pointer that WrapWebView accepts.
  static constexpr IID kIid =
      KRU_WV2_IID(0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f);
  virtual ::HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;
  // Bounds are read into a caller's RECT but written by value, with the whole RECT copied into the
  // call.
  virtual ::HRESULT STDMETHODCALLTYPE get_Bounds(::RECT* bounds) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_Bounds(::RECT bounds) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(
      ICoreWebView2ZoomFactorChangedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) = 0;
  // Sets bounds and zoom in one call instead of two, with the RECT passed by value and the factor
  // as a double, like put_ZoomFactor.
  virtual ::HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(::RECT bounds, double zoomFactor) = 0;
  // Takes the same int32 MoveFocusReason that the MoveFocusRequested args report.
  virtual ::HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(
      ICoreWebView2MoveFocusRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                                   EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                                    EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
      ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE
  remove_AcceleratorKeyPressed(EventRegistrationToken token) = 0;
  // get_ and put_ for the parent HWND, the same kind of handle CreateCoreWebView2Controller takes
  // as parentWindow.
  virtual ::HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) = 0;
  virtual ::HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  virtual ::HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual ::HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;
};

// ---- the environment ----

struct ICoreWebView2Environment : public ::IUnknown {
  // Three methods, in slots 3 to 5.
  static constexpr IID kIid =
      KRU_WV2_IID(0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc);
  // The signature has no out-parameter for the controller, so the HRESULT covers only starting the
  // request. The controller and its error code arrive through the handler's Invoke.
  virtual ::HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
  // headers: "Name: value" lines separated by CR LF.
  virtual ::HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) = 0;
  // The version comes back as an engine-allocated wide string, the same kind
  // AvailableBrowserVersionExport returns.
  virtual ::HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) = 0;
};

#undef KRU_WV2_IID

// ---- the loader library's exports ----

// options: ICoreWebView2EnvironmentOptions*, never given by this backend (the data folder and
// the browser arguments reach the engine through its environment variables).
using CreateEnvironmentWithOptionsExport = ::HRESULT(STDAPICALLTYPE*)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ::IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
// *versionInfo: CoTaskMemAlloc()ed, null when no runtime is installed.
using AvailableBrowserVersionExport = ::HRESULT(STDAPICALLTYPE*)(PCWSTR browserExecutableFolder,
                                                                 LPWSTR* versionInfo);
using CompareBrowserVersionsExport = ::HRESULT(STDAPICALLTYPE*)(PCWSTR version1, PCWSTR version2,
                                                                int* result);

}  // namespace kru::win32::com
