#pragma once
// The process's command line, kept once by the program's entry point.

#include <string>
#include <vector>

namespace kru {

void SetCommandLine(int argc, char** argv);
// Number of arguments after the program's own path.
int ParamCount();
// Argument i (0 is the running executable's path); empty outside the range.
std::string ParamStr(int index);
// All arguments, the program's path first.
const std::vector<std::string>& CommandLineArgs();

}  // namespace kru
