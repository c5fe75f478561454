#pragma once
// Checks the packer makes on what goes into a package.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kru {

// Two of `names` that differ only in the case of ASCII letters, as the archive compares
// entry names; nullopt when there are none.
std::optional<std::pair<std::string, std::string>> FindCaseClash(
    const std::vector<std::string>& names);

// The first of `names` that is not valid UTF-8; nullopt when all are.
std::optional<std::string> FindNonUtf8Name(const std::vector<std::string>& names);

// True when the browser arguments of App/WebviewArguments, split into words as the engine
// splits them (blanks separate, double quotes group), carry --disable-web-security.
bool DisablesWebSecurity(std::string_view arguments);

}  // namespace kru
