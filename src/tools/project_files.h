#pragma once
// The files of a project's application folder, as the packer puts them into the archive.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kru {

class EProjectError : public std::runtime_error {
  using runtime_error::runtime_error;
};

struct TProjectFile {
  std::string Entry;             // dirName + "/" + the path inside the application folder
  std::filesystem::path Source;  // the file to read, with no symbolic link left in its path
};

// Every file of the folder `dirName` of `project`, in no particular order. A symbolic link is
// packed under its own name with the content it points to, a link to a folder as that folder's
// files. A link that resolves outside the project folder, a dangling link and a link loop are
// refused with an EProjectError naming the link. Sockets, pipes and devices are left out; their
// entry names go to `skipped`, when given.
std::vector<TProjectFile> CollectAppFiles(const std::filesystem::path& project,
                                          const std::string& dirName,
                                          std::vector<std::string>* skipped = nullptr);

}  // namespace kru
