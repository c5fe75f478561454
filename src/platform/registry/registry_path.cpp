#include "platform/registry/registry_path.h"

#include <glib.h>

namespace kru {

// Each character on its own to its upper case, as Windows compares registry names: no
// expansions ("ß" stays "ß"), so that the folded name has a character for every one given.
std::optional<std::string> FoldRegistryName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const char* end = name.data() + name.size();
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return std::nullopt;
  std::string folded;
  folded.reserve(name.size());
  for (const char* p = name.data(); p < end; p = g_utf8_next_char(p)) {
    char bytes[6];
    const gint n = g_unichar_to_utf8(g_unichar_toupper(g_utf8_get_char(p)), bytes);
    folded.append(bytes, static_cast<std::size_t>(n));
  }
  return folded;
}

std::optional<TRegistryKeyPath> ParseRegistryKeyPath(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  TRegistryKeyPath path;
  std::string fold;
  while (!key.empty()) {
    const std::size_t end = key.find('\\');
    const std::string_view name = key.substr(0, end);
    if (name.empty()) return std::nullopt;
    const auto folded = FoldRegistryName(name);
    if (!folded) return std::nullopt;
    if (!fold.empty()) fold += '\\';
    fold += *folded;
    path.Names.emplace_back(name);
    path.Folds.push_back(fold);
    key = end == std::string_view::npos ? std::string_view() : key.substr(end + 1);
  }
  return path;
}

}  // namespace kru
