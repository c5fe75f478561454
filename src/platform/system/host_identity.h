#pragma once
// Who and where: the computer's network name and the user's login name.

#include <string>

namespace kru {

// The computer's host name; "localhost" when the system has none.
std::string HostName();
// The login name of the user running this process; empty when the system cannot tell.
std::string LoginName();

}  // namespace kru
