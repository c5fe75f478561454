#pragma once
// The project templates of `kestrune init`, carried inside the program (resources/templates:
// one folder per template). Their text holds {{NAME}}, {{ID}} and {{DIR_NAME}}.

#include <span>
#include <string_view>

namespace kru {

struct TTemplateFile {
  std::string_view Template;  // "plain", "vite-ts"
  std::string_view Path;      // relative to the project, '/' between folders
  std::string_view Text;
};

std::span<const TTemplateFile> ProjectTemplateFiles();

}  // namespace kru
