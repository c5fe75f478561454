#pragma once
// `kestrune init DIR`: a new project that runs at once with `kestrune run DIR` and packs
// with `kestrune pack DIR`: kru.ini with the common keys, an application folder whose page
// calls kru, and the type declarations of kru for editors.

#include <string>
#include <vector>

namespace kru {

// `args` are the words after "init". Refuses to write over any file that exists (nothing
// is written then). Throws std::invalid_argument for a wrong command line and
// std::runtime_error when the project cannot be made.
int InitProjectCommand(const std::vector<std::string>& args);

}  // namespace kru
