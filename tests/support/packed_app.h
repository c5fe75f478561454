#pragma once
// Fixture applications as a person ships them: a project folder packed by `kestrune pack`
// around the runtime and engine loader of this build, then started like any program.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"

namespace kru::test {

namespace fs = std::filesystem;

// The programs of this build a packed application is made with.
const std::string& KestrunePath();
const std::string& RuntimePath();
const std::string& LoaderPath();

// What goes into the project folder before it is packed.
struct TAppProject {
  std::string Ini;                           // kru.ini; its DirName names the pages' folder
  fs::path Site;                             // copied as the folder "site", when given
  std::map<std::string, std::string> Files;  // further files by their path in the project
  std::vector<std::string> PackOptions;      // further options of `kestrune pack`, e.g. --icon
};

// Writes the project into the folder `exe` + ".project" and packs it into `exe`;
// kestrune's exit code and output.
TRunResult PackApp(const TAppProject& project, const fs::path& exe);

// A person whose home is `home`: HOME and the XDG data, cache and config folders beneath it,
// the C locale in UTF-8 with nothing overriding it.
std::map<std::string, std::string> HomeEnvironment(const fs::path& home);

// Starts a packed application in the background, in its own process group.
std::unique_ptr<TProcess> StartApp(const fs::path& exe,
                                   const std::map<std::string, std::string>& env,
                                   const std::vector<std::string>& args = {});

}  // namespace kru::test
