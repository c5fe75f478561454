// Text across the engine's COM interfaces: UTF-16, CoTaskMemAlloc()ed when the engine hands
// it out; UTF-8 std::string on our side.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kru::win32 {

// The text, freed with CoTaskMemFree(); "" for null.
std::string TakeCoTaskText(LPWSTR text);

// A CoTaskMemAlloc()ed copy, as the engine's getters hand out.
LPWSTR CoTaskCopy(std::wstring_view text);

// Calls getter(&text) and stores the text it gave (freed) in *out.
template <class Getter>
::HRESULT ReadCoTaskText(Getter&& getter, std::string* out) {
  if (!out) return E_POINTER;
  LPWSTR text = nullptr;
  const ::HRESULT hr = getter(&text);
  *out = TakeCoTaskText(text);
  return hr;
}

}  // namespace kru::win32
