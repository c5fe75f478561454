// The stand-in's requests, responses and event arguments.
#pragma once

#include "fake_support.h"

namespace fake {

// Keeps the appended headers as one CRLF-joined text, which FakeWebView2_RequestResource hands to
// the test; the lookups and iterators all return E_NOTIMPL.
class ResponseHeaders final : public ComObject<ICoreWebView2HttpResponseHeaders> {
 public:
  std::wstring lines;
  ::HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override {
    // The separator goes only between lines: AppendHeader("A","1") then AppendHeader("B","2")
    // gives "A: 1\r\nB: 2", with no trailing break.
    if (!lines.empty()) lines += L"\r\n";
    lines += std::wstring(name) + L": " + value;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE Contains(LPCWSTR, BOOL*) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR, LPWSTR*) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR,
                                         ICoreWebView2HttpHeadersCollectionIterator**) override {
    return E_NOTIMPL;
  }
  ::HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator**) override {
    return E_NOTIMPL;
  }
};

// The response Environment::CreateWebResourceResponse makes. The headers argument becomes the
// header text as given, and any later AppendHeader calls add lines after it.
class Response final : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers)
      : content_(content), status_(status), reason_(reason ? reason : L"") {
    // A null headers or reason becomes empty text, so headerLines and get_ReasonPhrase never meet
    // null.
    headers_.get()->lines = headers ? headers : L"";
  }
  ::HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    if (!content) return E_POINTER;
    *content = content_.get();
    // Content may be null, meaning no body; a reference for the caller is added only when a stream
    // exists.
    if (*content) (*content)->AddRef();
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override {
    // Replaces the body, so FakeWebView2_RequestResource reads whatever stream was set last.
    content_ = ComRef<IStream>(content);
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override {
    if (!headers) return E_POINTER;
    *headers = headers_.get();
    (*headers)->AddRef();
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    if (!status) return E_POINTER;
    *status = status_;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override {
    status_ = status;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
    return GiveText(reason_, reason);
  }
  ::HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override {
    reason_ = reason ? reason : L"";
    return S_OK;
  }
  // Read by FakeWebView2_RequestResource; the reference is valid only while this response lives.
  const std::wstring& headerLines() { return headers_.get()->lines; }

 private:
  ComRef<IStream> content_;
  int status_;
  std::wstring reason_;
  // Created with each response, so get_Headers always has an object to hand out.
  ComRef<ResponseHeaders> headers_ = Adopt(new ResponseHeaders);
};

// What a WebResourceRequested handler sees: a fixed GET with no body and no headers, whose URI
// can't be changed.
class Request final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(LPCWSTR uri) : uri_(uri) {}
  ::HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return GiveText(uri_, uri); }
  ::HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    return GiveText(L"GET", method);
  }
  ::HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    if (!content) return E_POINTER;
    *content = nullptr;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    if (headers) *headers = nullptr;
    return E_NOTIMPL;
  }

 private:
  std::wstring uri_;
};

class WebResourceRequestedArgs final
    : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit WebResourceRequestedArgs(LPCWSTR uri)
      : request_(Adopt<ICoreWebView2WebResourceRequest>(new Request(uri))) {}
  // Assumes every response put here is a Response from CreateWebResourceResponse; null when no
  // handler set one.
  Response* response() const { return static_cast<Response*>(response_.get()); }

  ::HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    if (!request) return E_POINTER;
    *request = request_.get();
    (*request)->AddRef();
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    if (!response) return E_POINTER;
    *response = response_.get();
    if (*response) (*response)->AddRef();
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    // Replaces any earlier response, so when several handlers answer, the last one wins.
    response_ = ComRef<ICoreWebView2WebResourceResponse>(response);
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE GetDeferral(::IUnknown** deferral) override {
    // There are no deferrals: a handler must set its response before Invoke returns, because
    // FakeWebView2_RequestResource reads it right after raising the event.
    if (deferral) *deferral = nullptr;
    return E_NOTIMPL;
  }
  ::HRESULT STDMETHODCALLTYPE get_ResourceContext(WebResourceContext* context) override {
    if (!context) return E_POINTER;
    *context = 1;  // a document
    return S_OK;
  }

 private:
  ComRef<ICoreWebView2WebResourceRequest> request_;
  ComRef<ICoreWebView2WebResourceResponse> response_;
};

// Copies source and JSON when constructed, so the args don't depend on the caller's buffers.
class WebMessageReceivedArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageReceivedArgs(LPCWSTR source, LPCWSTR json) : source_(source), json_(json) {}
  ::HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    return GiveText(source_, source);
  }
  ::HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    return GiveText(json_, json);
  }
  ::HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    // Only a quoted JSON string passes, and only its outer quotes are stripped, with no
    // unescaping: "\"hi\"" gives hi, while 42 or {} fail with E_INVALIDARG.
    if (json_.size() < 2 || json_.front() != L'"' || json_.back() != L'"') return E_INVALIDARG;
    return GiveText(std::wstring_view(json_).substr(1, json_.size() - 2), text);
  }

 private:
  std::wstring source_;
  std::wstring json_;
};

// Handlers added to events, by event name and token.
}  // namespace fake
