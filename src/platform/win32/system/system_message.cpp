/*
 * Turns a Windows error code into UTF-8 text from the system's message table, with trailing line
 * breaks, blanks and periods trimmed off.
 */
#include "platform/win32/system/system_message.h"

#include <windows.h>

#include "platform/win32/system/wide_text.h"

namespace kru::win32 {

std::string SystemMessage(unsigned long error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
  ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  // A message that trims to nothing also falls back to the number, as in "error 1234".
  return message.empty() ? "error " + std::to_string(error) : Narrow(message);
}

}  // namespace kru::win32
