// The engine's COM objects seen through our engine interfaces (platform/engine/webview2.h),
// and ours handed to the engine. Every call is made on the interface thread, as the engine
// asks; only a response's content stream is read elsewhere.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/engine/webview2.h"
#include "platform/win32/engine/com_object.h"
#include "platform/win32/engine/webview2_com.h"

namespace kru::win32 {

// ---- streams, headers, requests, responses (resource_adapters.cpp) ----

// An IStream reading and writing our stream (Seek only to where it is, and to the start of an
// unread stream), for response content and previews.
ComRef<IStream> IStreamOver(kru::ICoreWebView2Stream* stream);
// An IStream over a copy of bytes, at position 0; null when there are none.
ComRef<IStream> IStreamWith(const std::vector<std::uint8_t>& bytes);
kru::ComPtr<kru::ICoreWebView2Stream> StreamOver(IStream* stream);
// Reads the rest of stream.
::HRESULT ReadAll(IStream* stream, std::vector<std::uint8_t>* bytes);

kru::ComPtr<kru::ICoreWebView2HttpHeaders> WrapHeaders(com::ICoreWebView2HttpRequestHeaders* h);
kru::ComPtr<kru::ICoreWebView2HttpHeaders> WrapHeaders(com::ICoreWebView2HttpResponseHeaders* h);
kru::ComPtr<kru::ICoreWebView2WebResourceRequest> WrapRequest(
    com::ICoreWebView2WebResourceRequest* request);
kru::ComPtr<kru::ICoreWebView2WebResourceResponse> WrapResponse(
    com::ICoreWebView2WebResourceResponse* response);
// The engine's response behind one of ours; null for a response made elsewhere.
com::ICoreWebView2WebResourceResponse* EngineResponseOf(
    kru::ICoreWebView2WebResourceResponse* response);

// ---- event arguments (event_args_adapters.cpp) ----

kru::ComPtr<kru::ICoreWebView2NavigationStartingEventArgs> WrapArgs(
    com::ICoreWebView2NavigationStartingEventArgs* args);
kru::ComPtr<kru::ICoreWebView2NavigationCompletedEventArgs> WrapArgs(
    com::ICoreWebView2NavigationCompletedEventArgs* args);
kru::ComPtr<kru::ICoreWebView2SourceChangedEventArgs> WrapArgs(
    com::ICoreWebView2SourceChangedEventArgs* args);
kru::ComPtr<kru::ICoreWebView2ContentLoadingEventArgs> WrapArgs(
    com::ICoreWebView2ContentLoadingEventArgs* args);
kru::ComPtr<kru::ICoreWebView2NewWindowRequestedEventArgs> WrapArgs(
    com::ICoreWebView2NewWindowRequestedEventArgs* args);
kru::ComPtr<kru::ICoreWebView2PermissionRequestedEventArgs> WrapArgs(
    com::ICoreWebView2PermissionRequestedEventArgs* args);
kru::ComPtr<kru::ICoreWebView2ScriptDialogOpeningEventArgs> WrapArgs(
    com::ICoreWebView2ScriptDialogOpeningEventArgs* args);
kru::ComPtr<kru::ICoreWebView2ProcessFailedEventArgs> WrapArgs(
    com::ICoreWebView2ProcessFailedEventArgs* args);
kru::ComPtr<kru::ICoreWebView2WebMessageReceivedEventArgs> WrapArgs(
    com::ICoreWebView2WebMessageReceivedEventArgs* args);
kru::ComPtr<kru::ICoreWebView2WebResourceRequestedEventArgs> WrapArgs(
    com::ICoreWebView2WebResourceRequestedEventArgs* args);
kru::ComPtr<kru::ICoreWebView2MoveFocusRequestedEventArgs> WrapArgs(
    com::ICoreWebView2MoveFocusRequestedEventArgs* args);
kru::ComPtr<kru::ICoreWebView2AcceleratorKeyPressedEventArgs> WrapArgs(
    com::ICoreWebView2AcceleratorKeyPressedEventArgs* args);
// Events without arguments.
inline kru::IUnknown* WrapArgs(::IUnknown*) {
  return nullptr;
}

// ---- the view, its controller and the environment ----

kru::ComPtr<kru::ICoreWebView2Settings> WrapSettings(com::ICoreWebView2Settings* settings);
kru::ComPtr<kru::ICoreWebView2> WrapWebView(com::ICoreWebView2* webView);
kru::ComPtr<kru::ICoreWebView2Controller> WrapController(com::ICoreWebView2Controller* controller);
kru::ComPtr<kru::ICoreWebView2Environment> WrapEnvironment(
    com::ICoreWebView2Environment* environment);

inline bool ToBool(BOOL value) {
  return value != FALSE;
}
// Calls getter(&value) for a BOOL and stores it as a bool.
template <class Getter>
::HRESULT ReadBool(Getter&& getter, bool* out) {
  if (!out) return E_POINTER;
  BOOL value = FALSE;
  const ::HRESULT hr = getter(&value);
  *out = value != FALSE;
  return hr;
}

}  // namespace kru::win32
