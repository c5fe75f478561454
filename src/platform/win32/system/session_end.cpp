/*
 * Ends the session or the machine's run through an ExitWindowsEx-shaped call that the caller
 * supplies, and turns a failure into system message text. A restart or power-off first enables the
 * shutdown privilege on the process token; a logoff skips that step. The flags come from
 * ExitWindowsFlags, and the reason code is always a planned, other reason.
 */
#include "platform/win32/system/session_end.h"

#include <windows.h>

#include "platform/win32/system/system_message.h"

namespace kru::win32 {

namespace {

// False with the reason in GetLastError().
bool EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
    return false;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool enabled =
      ::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) &&
      ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  // AdjustTokenPrivileges succeeds also when the token lacks the privilege, and says so here.
  if (enabled && ::GetLastError() == ERROR_NOT_ALL_ASSIGNED) enabled = false;
  // The reason is read before CloseHandle, which may change the last error, and is then set again
  // so the caller sees the privilege step's reason.
  const DWORD reason = ::GetLastError();
  ::CloseHandle(token);
  ::SetLastError(reason);
  return enabled;
}

}  // namespace

unsigned ExitWindowsFlags(TSessionEnd what, bool interactive) {
  const unsigned action = what == TSessionEnd::Reboot     ? EWX_REBOOT
                          : what == TSessionEnd::PowerOff ? EWX_POWEROFF
                                                          : EWX_LOGOFF;
  // Example: PowerOff, not interactive, gives EWX_POWEROFF | EWX_FORCEIFHUNG.
  return interactive ? action : action | EWX_FORCEIFHUNG;
}

bool EndSessionWith(TSessionEnd what, bool interactive, std::string& error,
                    const TExitWindowsCall& exitWindows) {
  if (what != TSessionEnd::Logoff && !EnableShutdownPrivilege()) {
    error = SystemMessage(::GetLastError());
    return false;
  }
  constexpr unsigned long kReason =
      SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_MINOR_OTHER | SHTDN_REASON_FLAG_PLANNED;
  if (exitWindows(ExitWindowsFlags(what, interactive), kReason)) return true;
  error = SystemMessage(::GetLastError());
  return false;
}

}  // namespace kru::win32
