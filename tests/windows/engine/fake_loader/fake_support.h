// What the stand-in's objects share: text handed out as the engine does, work run later
// from the thread's message loop, the calls recorded for the test, and handlers of events.
#pragma once

#include <objbase.h>
#include <windows.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/engine/com_object.h"
#include "platform/win32/engine/webview2_com.h"

namespace fake {

using namespace kru::win32;
using namespace kru::win32::com;

LPWSTR Copy(std::wstring_view text);
::HRESULT GiveText(std::wstring_view text, LPWSTR* out);

// Runs work from the thread's message loop, after the current call has returned.
void Later(std::function<void()> work);

// The calls made, by method, with their arguments.
std::map<std::wstring, std::vector<std::wstring>>& Recorded();
void Record(const wchar_t* method, std::wstring_view argument);

class Handlers {
 public:
  ~Handlers() {
    for (auto& [event, handlers] : added_)
      for (auto& [token, handler] : handlers) handler->Release();
  }
  ::HRESULT Add(const char* event, ::IUnknown* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    handler->AddRef();
    token->value = ++lastToken_;
    added_[event][token->value] = handler;
    return S_OK;
  }
  ::HRESULT Remove(const char* event, EventRegistrationToken token) {
    auto& handlers = added_[event];
    auto it = handlers.find(token.value);
    if (it == handlers.end()) return E_INVALIDARG;
    it->second->Release();
    handlers.erase(it);
    return S_OK;
  }
  // Calls invoke for a copy of the list: handlers may remove themselves.
  template <class Handler, class Invoke>
  void Raise(const char* event, Invoke&& invoke) {
    std::vector<ComRef<::IUnknown>> now;
    for (auto& [token, handler] : added_[event]) now.emplace_back(handler);
    for (auto& handler : now) invoke(static_cast<Handler*>(handler.get()));
  }
  std::size_t Count(const char* event) { return added_[event].size(); }

 private:
  std::map<std::string, std::map<std::int64_t, ::IUnknown*>> added_;
  std::int64_t lastToken_ = 0;
};

}  // namespace fake
