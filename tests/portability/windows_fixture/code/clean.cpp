// Standard C++ only: compiles for every desktop.
#include <filesystem>
#include <string>

std::string Home(const std::filesystem::path& p) { return p.string(); }
