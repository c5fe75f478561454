#include "tools/package_checks.h"

#include <cctype>
#include <unordered_map>

#include "shared/strings/text_utils.h"

namespace kru {

std::optional<std::pair<std::string, std::string>> FindCaseClash(
    const std::vector<std::string>& names) {
  std::unordered_map<std::string, const std::string*> seen;
  for (const std::string& name : names) {
    const auto [it, added] = seen.emplace(AsciiLowerCase(name), &name);
    if (!added) return std::make_pair(*it->second, name);
  }
  return std::nullopt;
}

std::optional<std::string> FindNonUtf8Name(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::size_t pos = 0;
    char32_t cp = 0;
    while (pos < name.size()) {
      if (!NextUtf8(name, pos, cp)) return name;
    }
  }
  return std::nullopt;
}

bool DisablesWebSecurity(std::string_view arguments) {
  std::string word;
  bool quoted = false;
  bool any = false;
  auto endWord = [&] {
    const bool found = any && word == "--disable-web-security";
    word.clear();
    any = false;
    return found;
  };
  for (char c : arguments) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      if (endWord()) return true;
    } else {
      word += c;
      any = true;
    }
  }
  return endWord();
}

}  // namespace kru
