#include "platform/system/session_manager.h"

#include <windows.h>

#include "platform/win32/system/session_end.h"

// Windows ends the session itself (ExitWindowsEx); it asks for no authentication, so
// `interactive` only decides whether programs that do not answer are waited for.
namespace kru {

bool EndSession(TSessionEnd what, bool interactive, std::string& error) {
  return win32::EndSessionWith(what, interactive, error, [](unsigned flags, unsigned long reason) {
    return ::ExitWindowsEx(flags, reason) != FALSE;
  });
}

}  // namespace kru
