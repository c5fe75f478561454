#pragma once
// Which user a process runs as, by the security identifier of its token: what stands on
// Windows for the user ids that Linux compares.

#include <string>

namespace kru::win32 {

// The SID of the user the process `pid` runs as, as text ("S-1-5-21-…"); empty when the
// process is gone or may not be asked.
std::string UserSidOfProcess(unsigned long pid);
// The SID of this process's user.
std::string OwnUserSid();
// The last sub-authority of a SID text (the user's relative id); 0 when there is none.
unsigned RelativeIdOf(const std::string& sid);

}  // namespace kru::win32
