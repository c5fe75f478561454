/*
 * Backs the shared registry-store tests with the Win32 store: each TTestRegistryStore owns a
 * random key below HKEY_CURRENT_USER, deleted with it, where every Open starts.
 */
#include "platform/win32/registry/win32_registry_store.h"
#include "registry/test_registry_store.h"
#include "test_key.h"

namespace kru::test {

struct TTestRegistryStore::TPlace {
  TTestKey Key;
};

TTestRegistryStore::TTestRegistryStore() : FPlace(std::make_unique<TPlace>()) {}

TTestRegistryStore::~TTestRegistryStore() = default;

std::unique_ptr<IRegistryStore> TTestRegistryStore::Open() const {
  return std::make_unique<TWin32RegistryStore>(HKEY_CURRENT_USER, FPlace->Key.Path());
}

}  // namespace kru::test
