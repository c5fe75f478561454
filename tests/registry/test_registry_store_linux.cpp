/*
 * Each Open makes a new store over one file path inside the object's temporary folder, so every
 * opened store shares the same file.
 */
#include "platform/registry/sqlite_registry_store.h"
#include "support/files.h"
#include "test_registry_store.h"

namespace kru::test {

struct TTestRegistryStore::TPlace {
  TTempDir Dir{"kru-registry"};
};

// TPlace hides the Linux-only temporary folder type from the shared header.
TTestRegistryStore::TTestRegistryStore() : FPlace(std::make_unique<TPlace>()) {}

TTestRegistryStore::~TTestRegistryStore() = default;

std::unique_ptr<IRegistryStore> TTestRegistryStore::Open() const {
  return std::make_unique<TSqliteRegistryStore>(
      (FPlace->Dir.Path() / "data" / "kestrune" / "registry.db").string());
}

}  // namespace kru::test
