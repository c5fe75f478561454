#pragma once
// Removing a folder with everything inside it.

#include <string>

namespace kru {

// Removes the folder with all its content, permanently. Symbolic links inside are removed
// as links, never followed. False when it is not a folder (a link to one included) or
// something could not be removed.
bool DeleteFolderTree(const std::string& path);

}  // namespace kru
