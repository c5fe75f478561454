#pragma once
// The user's registry on Windows: IRegistryStore over the real registry, below a root key
// (HKEY_CURRENT_USER itself for the user's store, a key of their own for tests). The registry
// compares names without regard to case and keeps the case a name was first written with.
// Values of other types than REG_SZ and REG_EXPAND_SZ (written by other programs) exist and
// can be deleted; reading one throws, and the list of a key's values leaves them out.

#include <windows.h>

#include <string>

#include "platform/registry/registry_store.h"

namespace kru {

class TWin32RegistryStore : public IRegistryStore {
 public:
  // The store's root key is `subkey` ("\"-separated UTF-8) below `root`; it is made by the
  // first write and counts as existing before.
  explicit TWin32RegistryStore(HKEY root = HKEY_CURRENT_USER, std::string_view subkey = {});

  bool WriteValue(std::string_view key, std::string_view name, std::string_view data,
                  TRegistryValueKind kind) override;
  std::optional<TRegistryValue> ReadValue(std::string_view key, std::string_view name) override;
  bool ValueExists(std::string_view key, std::string_view name) override;
  bool DeleteValue(std::string_view key, std::string_view name) override;
  bool KeyExists(std::string_view key) override;
  bool DeleteKey(std::string_view key) override;
  std::optional<std::vector<std::string>> SubKeys(std::string_view key) override;
  std::optional<std::vector<TRegistryValue>> Values(std::string_view key) override;

 private:
  class TKey;
  // The open key at `path` (below the store's root), or nothing when it does not exist.
  std::optional<TKey> Open(const std::wstring& path, REGSAM access) const;
  std::wstring Below(const std::wstring& path) const;
  [[noreturn]] void Fail(long error, const std::wstring& path, const char* action) const;

  HKEY FRoot;
  std::wstring FBase;
};

}  // namespace kru
