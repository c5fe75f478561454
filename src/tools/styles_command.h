#pragma once
// kestrune styles: lists the visual styles and draws pictures of them.

#include <string>
#include <vector>

namespace kru {

// `args` begins with "styles". Returns the exit code; throws std::runtime_error on failure.
int RunStylesCommand(const std::vector<std::string>& args);

}  // namespace kru
