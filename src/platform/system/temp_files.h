#pragma once
// Temporary files beside a target, for writing a file whole and then renaming it into place,
// so that the target is never seen half written. Until it is forgotten, a file made here is
// removed when SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the process.

#include <filesystem>
#include <string_view>

namespace kru {

// Creates a new empty file in the folder of `target`, named after it with ".tmp", six random
// characters and `suffix`; never opens a file that already exists. Throws
// std::filesystem::filesystem_error when the file cannot be created.
std::filesystem::path CreateTempFileBeside(const std::filesystem::path& target,
                                           std::string_view suffix);

// Stops removing `path` on a termination signal (after it was renamed into place or removed).
void ForgetTempFile(const std::filesystem::path& path);

}  // namespace kru
