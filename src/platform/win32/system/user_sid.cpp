/*
 * Reads the user SID of a process as text by opening its token and asking it for TokenUser; the
 * SID of this process is worked out once and then kept. Every handle opened here is closed before
 * the function returns.
 */
#include "platform/win32/system/user_sid.h"

#include <windows.h>
// After <windows.h>:
#include <sddl.h>

#include <cstdlib>
#include <vector>

#include "platform/win32/system/wide_text.h"

namespace kru::win32 {

namespace {

std::string UserSidOfToken(HANDLE token) {
  DWORD size = 0;
  // This first call only learns the buffer size; a size of 0 means the token could not be asked at
  // all.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  LPWSTR text = nullptr;
  // ConvertSidToStringSidW allocates the text with LocalAlloc, so it is copied and then freed with
  // LocalFree.
  if (!ConvertSidToStringSidW(user->User.Sid, &text)) return {};
  std::string sid = Narrow(text);
  LocalFree(text);
  return sid;
}

}  // namespace

std::string UserSidOfProcess(unsigned long pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return {};
  HANDLE token = nullptr;
  std::string sid;
  if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
    sid = UserSidOfToken(token);
    CloseHandle(token);
  }
  CloseHandle(process);
  return sid;
}

std::string OwnUserSid() {
  // Initialised once, on the first call; an empty result from a failure is kept as well.
  static const std::string sid = [] {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
    std::string text = UserSidOfToken(token);
    CloseHandle(token);
    return text;
  }();
  return sid;
}

unsigned RelativeIdOf(const std::string& sid) {
  const std::size_t dash = sid.rfind('-');
  // For "S-1-5-21-7-8-9-1001" the digits after the last dash give 1001; a text that ends in a dash
  // gives 0.
  if (dash == std::string::npos || dash + 1 >= sid.size()) return 0;
  return static_cast<unsigned>(std::strtoul(sid.c_str() + dash + 1, nullptr, 10));
}

}  // namespace kru::win32
