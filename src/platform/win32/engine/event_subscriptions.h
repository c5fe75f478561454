// Our event handlers added to one of the engine's objects, each as a COM handler object, and
// removed again with the object's adapter: the handlers call into the adapter, so none may
// outlive it.
#pragma once

#include <utility>
#include <vector>

#include "platform/engine/webview2.h"
#include "platform/win32/engine/engine_adapters.h"

namespace kru::win32 {

template <class T>
T* Raw(const kru::ComPtr<T>& p) {
  return p.get();
}
inline kru::IUnknown* Raw(kru::IUnknown* p) {
  return p;
}

// A COM handler of the engine's type ComHandler that calls handler with sender and our
// arguments over the engine's.
template <class ComHandler, class Sender, class Handler>
ComHandler* EventCallback(Sender* sender, Handler handler) {
  return MakeCallback<ComHandler>(
      [sender, handler = std::move(handler)](auto* /*engineSender*/, auto* args) -> ::HRESULT {
        if (!handler) return S_OK;
        auto ours = WrapArgs(args);
        return handler(sender, Raw(ours));
      });
}

template <class Engine>
class EventSubscriptions {
 public:
  using RemoveMethod = ::HRESULT (Engine::*)(com::EventRegistrationToken);

  explicit EventSubscriptions(Engine* engine) : engine_(engine) {}
  EventSubscriptions(const EventSubscriptions&) = delete;
  EventSubscriptions& operator=(const EventSubscriptions&) = delete;
  ~EventSubscriptions() { RemoveAll(); }

  // Takes over the one reference of handler.
  template <class AddMethod, class ComHandler>
  ::HRESULT Add(AddMethod add, RemoveMethod remove, ComHandler* handler,
                kru::EventRegistrationToken* token) {
    ComRef<ComHandler> owned = Adopt(handler);
    com::EventRegistrationToken added{};
    const ::HRESULT hr = (engine_->*add)(handler, &added);
    if (FAILED(hr)) return hr;
    added_.push_back({remove, added.value});
    if (token) token->value = added.value;
    return hr;
  }

  ::HRESULT Remove(RemoveMethod remove, kru::EventRegistrationToken token) {
    for (auto it = added_.begin(); it != added_.end(); ++it) {
      if (it->remove == remove && it->token == token.value) {
        added_.erase(it);
        return (engine_->*remove)(com::EventRegistrationToken{token.value});
      }
    }
    return E_INVALIDARG;
  }

  void RemoveAll() {
    for (const Added& added : std::exchange(added_, {}))
      (engine_->*added.remove)(com::EventRegistrationToken{added.token});
  }

 private:
  struct Added {
    RemoveMethod remove;
    std::int64_t token;
  };
  Engine* engine_;  // held by the adapter that owns these
  std::vector<Added> added_;
};

}  // namespace kru::win32
