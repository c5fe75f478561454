#pragma once
// Where this system keeps what its programs share: the MIME registrations, the programs
// themselves and the desktop's application entries. Folder paths end with "/".

#include <string>
#include <vector>

namespace kru {

struct TMimeRegistrationFiles {
  std::vector<std::string> MimeTypesFiles;  // mime.types files, in increasing precedence
  std::vector<std::string> GlobFolders;     // shared MIME database folders, likewise
};

// /etc/mime.types and ~/.mime.types; the "mime" folders of the XDG data folders.
TMimeRegistrationFiles MimeRegistrationFiles();

std::string ProgramsDirPath();
std::string SystemAppsDirPath();

}  // namespace kru
