/*
 * Moves UTF-16 text between CoTaskMemAlloc memory, which the engine's COM calls use, and UTF-8
 * strings.
 */
#include "platform/win32/engine/com_text.h"

#include <objbase.h>

#include <cstring>

#include "platform/win32/system/wide_text.h"

namespace kru::win32 {

std::string TakeCoTaskText(LPWSTR text) {
  if (!text) return {};
  std::string narrow = Narrow(text);
  ::CoTaskMemFree(text);
  return narrow;
}

LPWSTR CoTaskCopy(std::wstring_view text) {
  // One extra wchar_t holds the terminator, so an empty view yields just L"\0". Returns null if
  // allocation fails.
  auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

}  // namespace kru::win32
