#pragma once
// The user's registry: string values under keys, shared by every Kestrune application of the
// user, as the values under HKEY_CURRENT_USER are on Windows. A key is a path of names
// separated by "\" ("Software\Vendor\Product"); names of keys and of values compare without
// regard to case and keep the case they were first written with; a leading "\" changes
// nothing, and the empty path (or "\") is the root key, which always exists.
//
// Conditions that are no error give false, nothing or an empty list: a key that does not
// exist, or a path that names no possible key (an empty name between two "\", a NUL). A
// store that cannot be read or written throws ERegistryError with a text for the user.
// The Windows build implements IRegistryStore over the real registry.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kru {

enum class TRegistryValueKind {
  String,        // REG_SZ
  ExpandString,  // REG_EXPAND_SZ: read back as written, never expanded
};

struct TRegistryValue {
  std::string Name;
  TRegistryValueKind Kind = TRegistryValueKind::String;
  std::string Data;
};

class ERegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IRegistryStore {
 public:
  virtual ~IRegistryStore() = default;

  // Writes the value, replacing one of the same name, after creating `key` and its missing
  // parents. False when `key` names no possible key or `name` no possible value name.
  virtual bool WriteValue(std::string_view key, std::string_view name, std::string_view data,
                          TRegistryValueKind kind) = 0;
  // The value, or nothing when the key or the value does not exist. A value of a type that is
  // no text (written by another program) throws ERegistryError.
  virtual std::optional<TRegistryValue> ReadValue(std::string_view key, std::string_view name) = 0;
  // Whether the value exists, whatever its type.
  virtual bool ValueExists(std::string_view key, std::string_view name) = 0;
  // True when the value existed and is gone.
  virtual bool DeleteValue(std::string_view key, std::string_view name) = 0;
  virtual bool KeyExists(std::string_view key) = 0;
  // Deletes the key with all its subkeys and values; true when it existed. The root key
  // cannot be deleted.
  virtual bool DeleteKey(std::string_view key) = 0;
  // The names of the key's direct subkeys and its values, sorted without regard to case;
  // nothing when the key does not exist.
  virtual std::optional<std::vector<std::string>> SubKeys(std::string_view key) = 0;
  virtual std::optional<std::vector<TRegistryValue>> Values(std::string_view key) = 0;
};

// The store of the user this process runs as: on Linux registry.db in
// $XDG_DATA_HOME/kestrune/ (or ~/.local/share/kestrune/), the file opened at the first call
// and its path the text; on Windows HKEY_CURRENT_USER, and that name the text.
std::unique_ptr<IRegistryStore> OpenUserRegistry();
std::string UserRegistryPath();

}  // namespace kru
