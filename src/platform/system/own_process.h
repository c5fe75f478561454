#pragma once
// The running process as the system sees it: its own image, its command line and its
// standard streams.

#include <string>
#include <system_error>
#include <vector>

namespace kru {

// The full path of the running executable, whatever name it was started under; empty
// when the system cannot tell (`error` then says why).
std::string OwnExecutablePath();
std::string OwnExecutablePath(std::error_code& error);

// The running executable's full path followed by the arguments the process was started
// with (the program name it was started under left out).
std::vector<std::string> OwnCommandLine();

// True when standard error is a terminal (progress lines may then be redrawn in place).
bool StandardErrorIsTerminal();

}  // namespace kru
