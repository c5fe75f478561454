#pragma once
// How EndSession asks Windows to end the session or the machine's run, apart from the call
// that does it, so that tests check the request and its failures without ending anything.

#include <functional>
#include <string>

#include "platform/system/session_manager.h"

namespace kru::win32 {

// The ExitWindowsEx flags: EWX_LOGOFF, EWX_REBOOT or EWX_POWEROFF; not interactive adds
// EWX_FORCEIFHUNG (programs that do not answer are ended; the others may still save).
unsigned ExitWindowsFlags(TSessionEnd what, bool interactive);

// ExitWindowsEx's form: false with the reason in GetLastError().
using TExitWindowsCall = std::function<bool(unsigned flags, unsigned long reason)>;

// EndSession with `exitWindows` in place of ExitWindowsEx. A restart or power-off first
// enables the process's shutdown privilege (SE_SHUTDOWN_NAME), which the call needs.
bool EndSessionWith(TSessionEnd what, bool interactive, std::string& error,
                    const TExitWindowsCall& exitWindows);

}  // namespace kru::win32
