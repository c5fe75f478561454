#pragma once
// Registry key paths and names as the store compares them: "\"-separated names, each folded
// to one case so that "Software\Vendor" and "SOFTWARE\vendor" meet.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kru {

struct TRegistryKeyPath {
  // The names from the root down, as given.
  std::vector<std::string> Names;
  // The folded path of each level: Folds[i] names the key made of Names[0..i]. The root key
  // itself has the folded path "" and no entry here.
  std::vector<std::string> Folds;

  bool IsRoot() const { return Names.empty(); }
  std::string Fold() const { return Folds.empty() ? std::string() : Folds.back(); }
};

// The path of `key`: leading and trailing "\" are dropped. Nothing when it names no possible
// key: an empty name between two "\", a NUL, or text that is not UTF-8.
std::optional<TRegistryKeyPath> ParseRegistryKeyPath(std::string_view key);

// The folded form of a value name; nothing when it holds a NUL or is not UTF-8.
std::optional<std::string> FoldRegistryName(std::string_view name);

}  // namespace kru
