#include "platform/system/host_identity.h"

#include <windows.h>
// After windows.h, which it needs.
#include <lmcons.h>

#include "platform/win32/system/wide_text.h"

namespace kru {

std::string HostName() {
  wchar_t name[256];
  DWORD size = sizeof name / sizeof name[0];
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size) || size == 0) return "localhost";
  return win32::Narrow(std::wstring_view(name, size));
}

std::string LoginName() {
  wchar_t name[UNLEN + 1];
  DWORD size = sizeof name / sizeof name[0];
  // The size counts the terminating null.
  if (!::GetUserNameW(name, &size) || size <= 1) return "";
  return win32::Narrow(std::wstring_view(name, size - 1));
}

}  // namespace kru
