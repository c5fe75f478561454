// Handlers of the engine's events, for every backend.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "platform/engine/webview2.h"

namespace kru::engine {

// Unique across the process, never 0.
EventRegistrationToken NextToken();

// Runs a handler given to the engine. The engine calls handlers from the toolkit's
// C callbacks, which an exception must not cross: what a handler throws ends there,
// with one line on standard error.
template <class Handler, class... Args>
void CallHandler(const Handler& handler, Args&&... args) noexcept {
  try {
    handler(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kru engine: a handler threw: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "kru engine: a handler threw\n");
  }
}

// Handlers of one event, in registration order.
template <class Handler>
class EventList {
 public:
  HRESULT Add(Handler handler, EventRegistrationToken* token) {
    if (!token) return E_POINTER;
    if (!handler) return E_INVALIDARG;
    *token = NextToken();
    items_.emplace_back(token->value, std::move(handler));
    return S_OK;
  }
  HRESULT Remove(EventRegistrationToken token) {
    std::erase_if(items_, [&](const auto& item) { return item.first == token.value; });
    return S_OK;
  }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }
  // Copies first: a handler may remove itself or others. One handler that throws
  // does not keep the others from running.
  template <class... Args>
  void Raise(Args&&... args) const noexcept {
    auto copy = items_;
    for (auto& item : copy) CallHandler(item.second, args...);
  }

 private:
  std::vector<std::pair<std::int64_t, Handler>> items_;
};

}  // namespace kru::engine
