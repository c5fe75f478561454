#pragma once
// `kestrune run PROJECT_DIR [--url URL]`: the real runtime serving the project folder in
// place, with the inspector, the console on the terminal and a reload when a file
// changes; or a development server's page with the bridge granted to its origin.

#include <string>
#include <vector>

namespace kru {

// `args` are the words after "run". Returns the runtime's exit code; throws
// std::invalid_argument for a wrong command line and std::runtime_error for a project
// that cannot run.
int RunProjectCommand(const std::vector<std::string>& args);

}  // namespace kru
