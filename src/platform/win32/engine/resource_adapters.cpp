// Streams, headers, requests and responses between the engine's COM objects and ours.
#include <shlwapi.h>

#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/win32/engine/com_text.h"
#include "platform/win32/engine/engine_adapters.h"
#include "platform/win32/system/wide_text.h"

namespace kru::win32 {

namespace {

// Our stream as an IStream. The engine reads response content through it, possibly on a
// thread of its own; our streams allow that one call at a time, as IStream users do.
class IStreamAdapter final : public ComObject<IStream> {
 public:
  explicit IStreamAdapter(kru::ICoreWebView2Stream* stream) : stream_(stream) {}

  // Fills the buffer unless the stream ends first: a short read (S_FALSE) means the end to
  // readers of an IStream, while ours may give less at a time.
  ::HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    // The count is zeroed first so every early return, including a failure from our stream,
    // reports 0 bytes read.
    if (read) *read = 0;
    // A null buffer is accepted only when nothing is asked for.
    if (!buffer && size) return STG_E_INVALIDPOINTER;
    ULONG total = 0;
    // Our stream may return fewer bytes than asked, so it is called until the buffer is full or a
    // call gives 0 bytes. For size 100, passes of 40 and 60 give S_OK with 100; passes of 40 and 0
    // give S_FALSE with 40.
    while (total < size) {
      std::size_t got = 0;
      const kru::HRESULT hr = stream_->Read(static_cast<char*>(buffer) + total, size - total, &got);
      // A failure returns at once, without adding the bytes of earlier passes to position_ or to
      // *read.
      if (kru::Failed(hr)) return hr;
      if (got == 0) break;
      total += static_cast<ULONG>(got);
    }
    // position_ is what Seek compares against. Read and Write only ever add to it.
    position_ += total;
    if (read) *read = total;
    return total < size ? S_FALSE : S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG size, ULONG* written) override {
    // The whole size goes to our stream in one call and, on success, is counted as written in
    // full.
    const kru::HRESULT hr = stream_->Write(data, size);
    if (written) *written = kru::Succeeded(hr) ? size : 0;
    if (kru::Succeeded(hr)) position_ += size;
    return hr;
  }
  // Our streams go one way only: asking where they are, or to go back to the start before
  // anything was read, is all that can be answered.
  ::HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* newPosition) override {
    // Only seeks that do not move are allowed: zero from the current place, or an absolute seek to
    // the current position. After 10 bytes read, SET to 10 succeeds and SET to 0 fails. A negative
    // absolute target turns into a huge unsigned value and never matches.
    const bool stays = (origin == STREAM_SEEK_CUR && move.QuadPart == 0) ||
                       (origin == STREAM_SEEK_SET && std::uint64_t(move.QuadPart) == position_);
    if (!stays) return STG_E_INVALIDFUNCTION;
    if (newPosition) newPosition->QuadPart = position_;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                     ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  ::HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  ::HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  ::HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  ::HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  ::HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (!stat) return E_POINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    std::uint64_t size = 0;
    // If our stream cannot give its size, the size is left as 0 rather than failing the call.
    if (kru::Succeeded(stream_->Stat(&size))) stat->cbSize.QuadPart = size;
    return S_OK;
  }
  ::HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
    if (clone) *clone = nullptr;
    return E_NOTIMPL;
  }

 private:
  kru::ComPtr<kru::ICoreWebView2Stream> stream_;
  // Bytes passed through Read and Write since creation, starting at 0.
  std::uint64_t position_ = 0;
};

// An IStream as our stream.
class StreamAdapter final : public kru::RefCounted<kru::ICoreWebView2Stream> {
 public:
  explicit StreamAdapter(IStream* stream) : stream_(stream) {}
  kru::HRESULT Read(void* buffer, std::size_t size, std::size_t* read) override {
    if (!read) return E_POINTER;
    *read = 0;
    // One IStream call moves at most ULONG's range, so larger requests are clipped. For 5 GiB it
    // asks for 4294967295 bytes and reports what came back, which our Read allows.
    const ULONG chunk = ULONG(std::min<std::size_t>(size, std::numeric_limits<ULONG>::max()));
    ULONG got = 0;
    const ::HRESULT hr = stream_->Read(buffer, chunk, &got);
    *read = got;
    // Any success, S_FALSE included, becomes S_OK. The end shows only as a read of 0 bytes, which
    // is what IStreamAdapter::Read stops on.
    return FAILED(hr) ? hr : S_OK;
  }
  kru::HRESULT Write(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const char*>(data);
    // Writing loops because one IStream call takes at most ULONG's range and may write less. A
    // write of 0 bytes is taken as failure, since looping on it would never end.
    while (size > 0) {
      const ULONG chunk = ULONG(std::min<std::size_t>(size, std::numeric_limits<ULONG>::max()));
      ULONG written = 0;
      const ::HRESULT hr = stream_->Write(bytes, chunk, &written);
      if (FAILED(hr)) return hr;
      if (written == 0) return E_FAIL;
      bytes += written;
      size -= written;
    }
    return S_OK;
  }
  kru::HRESULT Stat(std::uint64_t* size) override {
    if (!size) return E_POINTER;
    STATSTG stat{};
    // STATFLAG_NONAME asks for no name, so there is no string to free afterwards.
    const ::HRESULT hr = stream_->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    *size = stat.cbSize.QuadPart;
    return S_OK;
  }

 private:
  ComRef<IStream> stream_;
};

// Both kinds of the engine's header collections, the request's and the response's.
template <class Headers>
class HeadersAdapter final : public kru::RefCounted<kru::ICoreWebView2HttpHeaders> {
 public:
  explicit HeadersAdapter(Headers* headers) : headers_(headers) {}
  kru::HRESULT GetHeader(const std::string& name, std::string* value) override {
    // The name is widened inside the lambda, and that text lasts for the engine call.
    return ReadCoTaskText(
        [&](LPWSTR* text) { return headers_->GetHeader(Widen(name).c_str(), text); }, value);
  }
  kru::HRESULT Contains(const std::string& name, bool* contains) override {
    return ReadBool([&](BOOL* b) { return headers_->Contains(Widen(name).c_str(), b); }, contains);
  }
  kru::HRESULT SetHeader(const std::string& name, const std::string& value) override {
    // Request headers replace the named header. Response headers can only be appended to, so
    // setting an existing name on a response adds a second entry.
    if constexpr (std::is_same_v<Headers, com::ICoreWebView2HttpRequestHeaders>) {
      return headers_->SetHeader(Widen(name).c_str(), Widen(value).c_str());
    } else {
      return headers_->AppendHeader(Widen(name).c_str(), Widen(value).c_str());
    }
  }
  kru::HRESULT RemoveHeader(const std::string& name) override {
    if constexpr (std::is_same_v<Headers, com::ICoreWebView2HttpRequestHeaders>) {
      return headers_->RemoveHeader(Widen(name).c_str());
    } else {
      (void)name;
      return E_NOTIMPL;  // the engine's response headers can only be appended to
    }
  }
  kru::HRESULT GetAll(std::vector<std::pair<std::string, std::string>>* all) override {
    if (!all) return E_POINTER;
    all->clear();
    ComRef<com::ICoreWebView2HttpHeadersCollectionIterator> iterator;
    ::HRESULT hr = headers_->GetIterator(iterator.put());
    // A success that still gives no iterator is reported as E_FAIL.
    if (FAILED(hr) || !iterator) return FAILED(hr) ? hr : E_FAIL;
    BOOL has = FALSE;
    // A failing HasCurrentHeader or MoveNext ends the walk without an error and returns the pairs
    // gathered so far. Only a failure of GetCurrentHeader is returned.
    while (SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has) {
      LPWSTR name = nullptr;
      LPWSTR value = nullptr;
      hr = iterator->GetCurrentHeader(&name, &value);
      if (FAILED(hr)) return hr;
      // TakeCoTaskText turns each engine string into our text, in the order the iterator gives
      // them. Duplicate names stay as separate pairs.
      all->emplace_back(TakeCoTaskText(name), TakeCoTaskText(value));
      BOOL next = FALSE;
      if (FAILED(iterator->MoveNext(&next)) || !next) break;
    }
    return S_OK;
  }

 private:
  ComRef<Headers> headers_;
};

class RequestAdapter final : public kru::RefCounted<kru::ICoreWebView2WebResourceRequest> {
 public:
  explicit RequestAdapter(com::ICoreWebView2WebResourceRequest* request) : request_(request) {}
  kru::HRESULT get_Uri(std::string* uri) override {
    return ReadCoTaskText([&](LPWSTR* text) { return request_->get_Uri(text); }, uri);
  }
  kru::HRESULT get_Method(std::string* method) override {
    return ReadCoTaskText([&](LPWSTR* text) { return request_->get_Method(text); }, method);
  }
  kru::HRESULT get_Headers(kru::ICoreWebView2HttpHeaders** headers) override {
    if (!headers) return E_POINTER;
    *headers = nullptr;
    ComRef<com::ICoreWebView2HttpRequestHeaders> engine;
    const ::HRESULT hr = request_->get_Headers(engine.put());
    // The output was nulled before the call, so it stays null on every failure. This includes a
    // success with no headers, which becomes E_FAIL.
    if (FAILED(hr) || !engine) return FAILED(hr) ? hr : E_FAIL;
    *headers = WrapHeaders(engine.get()).detach();
    return S_OK;
  }
  kru::HRESULT get_Content(std::vector<std::uint8_t>* body) override {
    if (!body) return E_POINTER;
    body->clear();
    ComRef<IStream> content;
    const ::HRESULT hr = request_->get_Content(content.put());
    // A request with no content returns the engine's success with an empty body. ReadAll appends
    // to the cleared vector.
    if (FAILED(hr) || !content) return hr;
    return ReadAll(content.get(), body);
  }

 private:
  ComRef<com::ICoreWebView2WebResourceRequest> request_;
};

class ResponseAdapter final : public kru::RefCounted<kru::ICoreWebView2WebResourceResponse> {
 public:
  explicit ResponseAdapter(com::ICoreWebView2WebResourceResponse* response) : response_(response) {}
  // The engine object behind this adapter, used by EngineResponseOf to hand a response we wrapped
  // back to the engine.
  com::ICoreWebView2WebResourceResponse* engine() const { return response_.get(); }

  kru::HRESULT get_StatusCode(int* status) override { return response_->get_StatusCode(status); }
  kru::HRESULT put_StatusCode(int status) override { return response_->put_StatusCode(status); }
  kru::HRESULT get_ReasonPhrase(std::string* reason) override {
    return ReadCoTaskText([&](LPWSTR* text) { return response_->get_ReasonPhrase(text); }, reason);
  }
  kru::HRESULT put_ReasonPhrase(const std::string& reason) override {
    return response_->put_ReasonPhrase(Widen(reason).c_str());
  }
  kru::HRESULT get_Headers(kru::ICoreWebView2HttpHeaders** headers) override {
    if (!headers) return E_POINTER;
    *headers = nullptr;
    ComRef<com::ICoreWebView2HttpResponseHeaders> engine;
    const ::HRESULT hr = response_->get_Headers(engine.put());
    if (FAILED(hr) || !engine) return FAILED(hr) ? hr : E_FAIL;
    *headers = WrapHeaders(engine.get()).detach();
    return S_OK;
  }
  kru::HRESULT get_Content(kru::ICoreWebView2Stream** content) override {
    if (!content) return E_POINTER;
    *content = nullptr;
    ComRef<IStream> stream;
    const ::HRESULT hr = response_->get_Content(stream.put());
    // Unlike get_Headers, a missing stream is not an error: the engine's result is returned with
    // *content null.
    if (FAILED(hr) || !stream) return hr;
    *content = StreamOver(stream.get()).detach();
    return S_OK;
  }
  kru::HRESULT put_Content(kru::ICoreWebView2Stream* content) override {
    // A null content clears the engine's content. An empty memory stream also ends up as null,
    // because IStreamWith returns no stream for zero bytes.
    if (!content) return response_->put_Content(nullptr);
    // Content in memory goes over as a copy the engine may read and seek at will.
    if (auto* memory = dynamic_cast<kru::MemoryStream*>(content))
      return response_->put_Content(IStreamWith(memory->bytes()).get());
    // Any other stream is exposed through IStreamAdapter, which reads forward only, so the engine
    // cannot seek back in it.
    return response_->put_Content(IStreamOver(content).get());
  }

 private:
  ComRef<com::ICoreWebView2WebResourceResponse> response_;
};

}  // namespace

ComRef<IStream> IStreamOver(kru::ICoreWebView2Stream* stream) {
  // The new adapter is adopted rather than referenced again. A null stream gives an empty ComRef.
  return stream ? Adopt<IStream>(new IStreamAdapter(stream)) : ComRef<IStream>();
}

ComRef<IStream> IStreamWith(const std::vector<std::uint8_t>& bytes) {
  // Zero bytes, or more than a UINT can count, give no stream. SHCreateMemStream copies the bytes
  // into a stream of its own, which can be read and sought freely. If it fails, Adopt receives
  // null and the result is empty.
  if (bytes.empty() || bytes.size() > std::numeric_limits<UINT>::max()) return {};
  return Adopt(::SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
}

kru::ComPtr<kru::ICoreWebView2Stream> StreamOver(IStream* stream) {
  return stream ? kru::ComPtr<kru::ICoreWebView2Stream>(new StreamAdapter(stream)) : nullptr;
}

::HRESULT ReadAll(IStream* stream, std::vector<std::uint8_t>* bytes) {
  // A 16 KiB buffer on the stack. Each read is appended to bytes, which is not cleared here.
  std::uint8_t chunk[16384];
  for (;;) {
    ULONG got = 0;
    const ::HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
    if (FAILED(hr)) return hr;
    bytes->insert(bytes->end(), chunk, chunk + got);
    // Only a read of 0 bytes ends the loop, not S_FALSE. For 20000 bytes, reads of 16384 and 3616
    // are appended, and then a read of 0 returns S_OK. A failure returns and keeps the bytes
    // already appended.
    if (got == 0) return S_OK;
  }
}

// The two overloads differ only in the engine type. Class template argument deduction picks
// HeadersAdapter of the request or the response headers, which decides how SetHeader and
// RemoveHeader behave.
kru::ComPtr<kru::ICoreWebView2HttpHeaders> WrapHeaders(com::ICoreWebView2HttpRequestHeaders* h) {
  return h ? kru::ComPtr<kru::ICoreWebView2HttpHeaders>(new HeadersAdapter(h)) : nullptr;
}

kru::ComPtr<kru::ICoreWebView2HttpHeaders> WrapHeaders(com::ICoreWebView2HttpResponseHeaders* h) {
  return h ? kru::ComPtr<kru::ICoreWebView2HttpHeaders>(new HeadersAdapter(h)) : nullptr;
}

kru::ComPtr<kru::ICoreWebView2WebResourceRequest> WrapRequest(
    com::ICoreWebView2WebResourceRequest* request) {
  return request ? kru::ComPtr<kru::ICoreWebView2WebResourceRequest>(new RequestAdapter(request))
                 : nullptr;
}

kru::ComPtr<kru::ICoreWebView2WebResourceResponse> WrapResponse(
    com::ICoreWebView2WebResourceResponse* response) {
  return response
             ? kru::ComPtr<kru::ICoreWebView2WebResourceResponse>(new ResponseAdapter(response))
             : nullptr;
}

com::ICoreWebView2WebResourceResponse* EngineResponseOf(
    kru::ICoreWebView2WebResourceResponse* response) {
  // Only a ResponseAdapter, made by WrapResponse, yields its engine object. Any other
  // implementation gives null, which put_Response refuses with E_INVALIDARG when the response
  // itself is not null.
  auto* ours = dynamic_cast<ResponseAdapter*>(response);
  return ours ? ours->engine() : nullptr;
}

}  // namespace kru::win32
