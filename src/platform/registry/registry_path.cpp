#include "platform/registry/registry_path.h"

#include <glib.h>

namespace kru {

std::optional<std::string> FoldRegistryName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return std::nullopt;
  gchar* folded = g_utf8_casefold(name.data(), static_cast<gssize>(name.size()));
  std::string result(folded);
  g_free(folded);
  return result;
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
