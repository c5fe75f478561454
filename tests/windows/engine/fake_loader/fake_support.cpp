#include "fake_support.h"

namespace fake {

LPWSTR Copy(std::wstring_view text) {
  // One extra character holds the terminator, so "GET" takes 4 wide characters.
  auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

::HRESULT GiveText(std::wstring_view text, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = Copy(text);
  return S_OK;
}

// ---- work for later, from the thread's message loop ----

namespace {

std::deque<std::function<void()>>& LaterWork() {
  static std::deque<std::function<void()>> work;
  return work;
}

// Drains the whole queue, including work queued while draining. Every Later sets its own timer, so
// later ticks may find the queue empty and only kill their timer.
void CALLBACK RunLaterWork(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  while (!LaterWork().empty()) {
    auto work = std::move(LaterWork().front());
    LaterWork().pop_front();
    work();
  }
}

}  // namespace

void Later(std::function<void()> work) {
  LaterWork().push_back(std::move(work));
  ::SetTimer(nullptr, 0, 0, RunLaterWork);
}

// ---- what the test reads ----

std::map<std::wstring, std::vector<std::wstring>>& Recorded() {
  static std::map<std::wstring, std::vector<std::wstring>> calls;
  return calls;
}

void Record(const wchar_t* method, std::wstring_view argument) {
  Recorded()[method].emplace_back(argument);
}

}  // namespace fake
