#pragma once
// Key paths and value names of the store as the W calls of the registry take them, and the
// order its listings are sorted in.

#include <optional>
#include <string>
#include <string_view>

namespace kru::win32 {

// The path of `key` below the store's root in UTF-16, "\"-separated: leading and trailing "\"
// dropped, empty for the root. Nothing when it names no possible key: an empty name between
// two "\", a NUL, text that is not UTF-8, or a name longer than the registry's 255 characters.
std::optional<std::wstring> RegistryKeyPath(std::string_view key);

// A value name in UTF-16; nothing when it holds a NUL, is not UTF-8 or is longer than the
// registry's 16383 characters.
std::optional<std::wstring> RegistryValueName(std::string_view name);

// The key listings are sorted by: each character to its upper case on its own, as the registry
// compares names, in the order of code points (that of the Linux store's folded UTF-8 bytes).
std::u32string RegistrySortKey(std::wstring_view name);

}  // namespace kru::win32
