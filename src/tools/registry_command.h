#pragma once
// `kestrune registry`: the user's registry store from a terminal, what a registry editor
// gives on Windows.

#include <string>
#include <vector>

namespace kru {

extern const char* const kRegistryUsage;

// Runs `kestrune registry <args>`; the process's exit code (2 for a usage error).
int RegistryCommand(const std::vector<std::string>& args);

}  // namespace kru
