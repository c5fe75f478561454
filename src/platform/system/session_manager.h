#pragma once
// Ending the user's session or the machine's run through systemd-logind on the system bus.

#include <string>

namespace kru {

enum class TSessionEnd { Logoff, Reboot, PowerOff };

// Asks logind to end the current session (TerminateSession), restart (Reboot) or power off
// (PowerOff). `interactive` lets logind ask for authentication. False with the error's text
// when logind is missing or refuses.
bool EndSession(TSessionEnd what, bool interactive, std::string& error);

}  // namespace kru
