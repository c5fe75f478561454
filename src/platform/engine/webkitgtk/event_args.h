// Event arguments of the WebKitGTK backend: plain values captured when the event is
// raised, plus the few that write back (Cancel, Handled, responses, permission states).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/webkitgtk/engine_internal.h"

namespace kru::engine {

// Holds the details of a navigation that is about to start, all fixed at construction. The public
// `cancel` field is the one value a handler can change, through put_Cancel, and it starts false.
class NavigationStartingArgs final : public RefCounted<ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::string uri, bool user, bool redirected, ComPtr<HttpHeaders> headers,
                         std::uint64_t id)
      : uri_(std::move(uri)),
        user_(user),
        redirected_(redirected),
        headers_(std::move(headers)),
        id_(id) {}
  HRESULT get_Uri(std::string* v) override { return Get(v, uri_); }
  HRESULT get_IsUserInitiated(bool* v) override { return Get(v, user_); }
  HRESULT get_IsRedirected(bool* v) override { return Get(v, redirected_); }
  // Hands out the shared header object itself rather than a copy: AddRef gives the caller a
  // reference of its own to release, and any change made through it is seen by every holder.
  // `headers_` must be non-null, since it is used without a check.
  HRESULT get_RequestHeaders(ICoreWebView2HttpHeaders** v) override {
    if (!v) return E_POINTER;
    headers_->AddRef();
    *v = headers_.get();
    return S_OK;
  }
  HRESULT get_Cancel(bool* v) override { return Get(v, cancel); }
  HRESULT put_Cancel(bool v) override {
    cancel = v;
    return S_OK;
  }
  HRESULT get_NavigationId(std::uint64_t* v) override { return Get(v, id_); }
  bool cancel = false;

 private:
  // Common body of the getters: E_POINTER on a null out-pointer, otherwise the value is copied
  // out. T is deduced from both arguments, so the pointer type and the member type must match
  // exactly.
  template <class T>
  static HRESULT Get(T* out, const T& value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  std::string uri_;
  bool user_, redirected_;
  ComPtr<HttpHeaders> headers_;
  std::uint64_t id_;
};

// Namespace-level twin of Get, used by every class below. For strings and vectors the caller
// receives a copy of the member. A temporary such as `false` or `std::string(view_)` also works,
// because the value is taken by const reference.
template <class T>
HRESULT Out(T* out, const T& value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

// Outcome of a finished navigation. All three values are fixed at construction and there are no
// setters.
class NavigationCompletedArgs final : public RefCounted<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(bool success, WebErrorStatus status, std::uint64_t id)
      : success_(success), status_(status), id_(id) {}
  HRESULT get_IsSuccess(bool* v) override { return Out(v, success_); }
  HRESULT get_WebErrorStatus(WebErrorStatus* v) override { return Out(v, status_); }
  HRESULT get_NavigationId(std::uint64_t* v) override { return Out(v, id_); }

 private:
  bool success_;
  WebErrorStatus status_;
  std::uint64_t id_;
};

class SourceChangedArgs final : public RefCounted<ICoreWebView2SourceChangedEventArgs> {
 public:
  explicit SourceChangedArgs(bool newDocument) : newDocument_(newDocument) {}
  HRESULT get_IsNewDocument(bool* v) override { return Out(v, newDocument_); }

 private:
  bool newDocument_;
};

class ContentLoadingArgs final : public RefCounted<ICoreWebView2ContentLoadingEventArgs> {
 public:
  ContentLoadingArgs(bool errorPage, std::uint64_t id) : errorPage_(errorPage), id_(id) {}
  HRESULT get_IsErrorPage(bool* v) override { return Out(v, errorPage_); }
  HRESULT get_NavigationId(std::uint64_t* v) override { return Out(v, id_); }

 private:
  bool errorPage_;
  std::uint64_t id_;
};

// `handled` starts false and is changed only through put_Handled; the URI and the user flag are
// read-only.
class NewWindowRequestedArgs final : public RefCounted<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  NewWindowRequestedArgs(std::string uri, bool user) : uri_(std::move(uri)), user_(user) {}
  HRESULT get_Uri(std::string* v) override { return Out(v, uri_); }
  HRESULT get_IsUserInitiated(bool* v) override { return Out(v, user_); }
  HRESULT get_Handled(bool* v) override { return Out(v, handled); }
  HRESULT put_Handled(bool v) override {
    handled = v;
    return S_OK;
  }
  bool handled = false;

 private:
  std::string uri_;
  bool user_;
};

// `path` starts empty and `cancel` false. put_ResultFilePath stores any string it is given, with
// no check on its form.
class DownloadStartingArgs final : public RefCounted<ICoreWebView2DownloadStartingEventArgs> {
 public:
  DownloadStartingArgs(std::string uri, std::string name)
      : uri_(std::move(uri)), name_(std::move(name)) {}
  HRESULT get_Uri(std::string* v) override { return Out(v, uri_); }
  HRESULT get_SuggestedFileName(std::string* v) override { return Out(v, name_); }
  HRESULT get_ResultFilePath(std::string* v) override { return Out(v, path); }
  HRESULT put_ResultFilePath(const std::string& v) override {
    path = v;
    return S_OK;
  }
  HRESULT get_Cancel(bool* v) override { return Out(v, cancel); }
  HRESULT put_Cancel(bool v) override {
    cancel = v;
    return S_OK;
  }
  std::string path;
  bool cancel = false;

 private:
  std::string uri_;
  std::string name_;
};

// get_IsUserInitiated always reports false. `state` starts at Default and changes only through
// put_State.
class PermissionRequestedArgs final : public RefCounted<ICoreWebView2PermissionRequestedEventArgs> {
 public:
  PermissionRequestedArgs(std::string uri, PermissionKind kind)
      : uri_(std::move(uri)), kind_(kind) {}
  HRESULT get_Uri(std::string* v) override { return Out(v, uri_); }
  HRESULT get_PermissionKind(PermissionKind* v) override { return Out(v, kind_); }
  HRESULT get_IsUserInitiated(bool* v) override { return Out(v, false); }
  HRESULT get_State(PermissionState* v) override { return Out(v, state); }
  // Accepts only Default, Allow and Deny. Any other value, such as an integer cast to the enum,
  // returns E_INVALIDARG and leaves `state` unchanged.
  HRESULT put_State(PermissionState v) override {
    if (v != PermissionState::Default && v != PermissionState::Allow &&
        v != PermissionState::Deny) {
      return E_INVALIDARG;
    }
    state = v;
    return S_OK;
  }
  PermissionState state = PermissionState::Default;

 private:
  std::string uri_;
  PermissionKind kind_;
};

// `resultText` starts empty. Accept only raises the `accepted` flag, so calling it twice is the
// same as calling it once.
class ScriptDialogOpeningArgs final : public RefCounted<ICoreWebView2ScriptDialogOpeningEventArgs> {
 public:
  ScriptDialogOpeningArgs(std::string uri, ScriptDialogKind kind, std::string message,
                          std::string defaultText)
      : uri_(std::move(uri)),
        kind_(kind),
        message_(std::move(message)),
        defaultText_(std::move(defaultText)) {}
  HRESULT get_Uri(std::string* v) override { return Out(v, uri_); }
  HRESULT get_Kind(ScriptDialogKind* v) override { return Out(v, kind_); }
  HRESULT get_Message(std::string* v) override { return Out(v, message_); }
  HRESULT get_DefaultText(std::string* v) override { return Out(v, defaultText_); }
  HRESULT get_ResultText(std::string* v) override { return Out(v, resultText); }
  HRESULT put_ResultText(const std::string& v) override {
    resultText = v;
    return S_OK;
  }
  // Does not check the dialog kind; it only records that a handler accepted.
  HRESULT Accept() override {
    accepted = true;
    return S_OK;
  }
  std::string resultText;
  bool accepted = false;

 private:
  std::string uri_;
  ScriptDialogKind kind_;
  std::string message_, defaultText_;
};

// Every reader goes through view_, which points either into json_ (first two constructors) or into
// the GVariant kept in holder_ (third constructor). Either way the text lives as long as this
// object does.
class WebMessageReceivedArgs final : public RefCounted<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageReceivedArgs(std::string source, std::string json)
      : source_(std::move(source)), json_(std::move(json)), view_(json_) {}
  // A message of the direct channel: its JSON text and the parts that came beside it, joined
  // into the text only if someone asks for the whole text before the parts are taken.
  WebMessageReceivedArgs(std::string source, std::string json, std::vector<std::string> parts)
      : source_(std::move(source)),
        json_(std::move(json)),
        view_(json_),
        parts_(std::move(parts)) {}
  // The JSON text where it already is, in `holder`, which these arguments keep: a message of
  // many megabytes is not copied before anyone has looked at its source.
  WebMessageReceivedArgs(std::string source, GVariant* holder, std::string_view json)
      : source_(std::move(source)), holder_(g_variant_ref(holder)), view_(json) {}
  // Drops the reference that the third constructor took with g_variant_ref. Until then the bytes
  // that view_ points at stay valid.
  ~WebMessageReceivedArgs() {
    if (holder_) g_variant_unref(holder_);
  }
  HRESULT get_Source(std::string* v) override { return Out(v, source_); }
  // Joins any pending parts first, so the copy returned includes them.
  HRESULT get_WebMessageAsJson(std::string* v) override {
    JoinParts();
    return Out(v, std::string(view_));
  }
  // Succeeds only when the text, after leading spaces, tabs and line breaks, starts with a quote
  // and parses as a JSON string. For example, `"hi"` yields hi, while `{"a":1}` returns
  // E_INVALIDARG before any parsing.
  HRESULT TryGetWebMessageAsString(std::string* v) override;
  // Returns the view without copying. JoinParts runs first and leaves parts_ empty, so no later
  // call rewrites json_ and the returned view stays valid for the object's lifetime.
  HRESULT get_WebMessageAsJsonView(std::string_view* v) override {
    JoinParts();
    return Out(v, view_);
  }
  // Gives the text as it stands and moves the parts out, so later JoinParts calls do nothing. If a
  // join already happened, the parts come back empty and the text contains them.
  HRESULT TakeWebMessageParts(std::string_view* json, std::vector<std::string>* parts) override;

 private:
  // Does nothing when parts_ is empty. Otherwise it merges the parts into json_ through
  // JoinChannelParts (an empty string if that yields no value), repoints view_ at json_ and clears
  // the parts.
  void JoinParts();

  std::string source_, json_;
  // Null unless the third constructor was used.
  GVariant* holder_ = nullptr;
  std::string_view view_;
  // Parts still waiting to be joined; they are emptied by JoinParts or TakeWebMessageParts.
  std::vector<std::string> parts_;
};

// get_Content returns a fresh copy of the body on each call. get_Headers shares the header object
// in the same way as NavigationStartingArgs does.
class WebResourceRequest final : public RefCounted<ICoreWebView2WebResourceRequest> {
 public:
  WebResourceRequest(std::string uri, std::string method, ComPtr<HttpHeaders> headers,
                     std::vector<std::uint8_t> body)
      : uri_(std::move(uri)),
        method_(std::move(method)),
        headers_(std::move(headers)),
        body_(std::move(body)) {}
  HRESULT get_Uri(std::string* v) override { return Out(v, uri_); }
  HRESULT get_Method(std::string* v) override { return Out(v, method_); }
  HRESULT get_Headers(ICoreWebView2HttpHeaders** v) override {
    if (!v) return E_POINTER;
    headers_->AddRef();
    *v = headers_.get();
    return S_OK;
  }
  HRESULT get_Content(std::vector<std::uint8_t>* v) override { return Out(v, body_); }

 private:
  std::string uri_, method_;
  ComPtr<HttpHeaders> headers_;
  std::vector<std::uint8_t> body_;
};

class WebResourceRequestedArgs final
    : public RefCounted<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  WebResourceRequestedArgs(ComPtr<WebResourceRequest> request, WebResourceContext context)
      : request_(std::move(request)), context_(context) {}
  HRESULT get_Request(ICoreWebView2WebResourceRequest** v) override {
    if (!v) return E_POINTER;
    request_->AddRef();
    *v = request_.get();
    return S_OK;
  }
  // `response` may be null; the call then still returns S_OK with a null pointer, and AddRef
  // happens only when a response is set.
  HRESULT get_Response(ICoreWebView2WebResourceResponse** v) override {
    if (!v) return E_POINTER;
    if (response) response->AddRef();
    *v = response.get();
    return S_OK;
  }
  HRESULT put_Response(ICoreWebView2WebResourceResponse* v) override {
    // Only responses made by CreateWebResourceResponse can be served.
    if (v && !dynamic_cast<WebResourceResponse*>(v)) return E_INVALIDARG;
    // For a non-null v the dynamic_cast above makes this cast exact; a null v clears any earlier
    // response.
    response = static_cast<WebResourceResponse*>(v);
    return S_OK;
  }
  HRESULT get_ResourceContext(WebResourceContext* v) override { return Out(v, context_); }
  ComPtr<WebResourceResponse> response;

 private:
  ComPtr<WebResourceRequest> request_;
  WebResourceContext context_;
};

class ProcessFailedArgs final : public RefCounted<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(ProcessFailedKind kind) : kind_(kind) {}
  HRESULT get_ProcessFailedKind(ProcessFailedKind* v) override { return Out(v, kind_); }

 private:
  ProcessFailedKind kind_;
};

class MoveFocusRequestedArgs final : public RefCounted<ICoreWebView2MoveFocusRequestedEventArgs> {
 public:
  explicit MoveFocusRequestedArgs(MoveFocusReason reason) : reason_(reason) {}
  HRESULT get_Reason(MoveFocusReason* v) override { return Out(v, reason_); }
  HRESULT get_Handled(bool* v) override { return Out(v, handled); }
  HRESULT put_Handled(bool v) override {
    handled = v;
    return S_OK;
  }
  bool handled = false;

 private:
  MoveFocusReason reason_;
};

// In keys_focus.cpp the modifiers value is built as 1 for Shift, 2 for Ctrl and 4 for Alt, so
// Ctrl+Shift gives 3. `handled` starts false and is set through put_Handled.
class AcceleratorKeyPressedArgs final
    : public RefCounted<ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  AcceleratorKeyPressedArgs(KeyEventKind kind, std::uint32_t key, std::int32_t lParam,
                            std::uint32_t modifiers)
      : kind_(kind), key_(key), lParam_(lParam), modifiers_(modifiers) {}
  HRESULT get_KeyEventKind(KeyEventKind* v) override { return Out(v, kind_); }
  HRESULT get_VirtualKey(std::uint32_t* v) override { return Out(v, key_); }
  HRESULT get_KeyEventLParam(std::int32_t* v) override { return Out(v, lParam_); }
  HRESULT get_Modifiers(std::uint32_t* v) override { return Out(v, modifiers_); }
  HRESULT get_Handled(bool* v) override { return Out(v, handled); }
  HRESULT put_Handled(bool v) override {
    handled = v;
    return S_OK;
  }
  bool handled = false;

 private:
  KeyEventKind kind_;
  std::uint32_t key_;
  std::int32_t lParam_;
  std::uint32_t modifiers_;
};

}  // namespace kru::engine
