#pragma once
// Tests, creation, removal and listing of files and folders. A path holding a NUL character
// names nothing: the tests answer false and the changes fail.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kru {

// An existing regular file (links followed; a folder is no file).
bool FileExists(const std::string& path);
// An existing folder (links followed).
bool DirExists(const std::string& path);
// Removes a file (a link itself, never its target); false for a folder or when the system
// refuses.
bool DeleteFile(const std::string& path);
// Creates the last level of the path; true when the folder exists afterwards. Missing parents
// are not created.
bool CreateDir(const std::string& path);
// Creates the folder and every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

// The files below `dirPath` whose names `matches` accepts, each as the folder path joined to
// its name with one "/", in the order the file system lists them; with `recursive`, every
// sub-folder is entered where it is met (depth first). Links to folders are not entered, so a
// link loop cannot make the walk endless. A sub-folder the user may not read lists nothing.
struct TFileListing {
  std::vector<std::string> Files;
  // Why the walk could not list everything (for instance the process has too many files
  // open for a deep tree); empty when the listing is whole.
  std::string Failure;
};
// No value when `dirPath` is not an existing folder.
std::optional<TFileListing> ListFiles(const std::string& dirPath, bool recursive,
                                      const std::function<bool(std::string_view name)>& matches);

}  // namespace kru
