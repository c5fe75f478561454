#pragma once
// A registry store of the test's own, empty at the start and removed at the end: a store
// file in a temporary folder on Linux (test_registry_store_linux.cpp), a key below
// HKEY_CURRENT_USER\Software\KestruneTests on Windows
// (tests/windows/registry/test_registry_store_win32.cpp).

#include <memory>

#include "platform/registry/registry_store.h"

namespace kru::test {

class TTestRegistryStore {
 public:
  TTestRegistryStore();
  ~TTestRegistryStore();
  TTestRegistryStore(const TTestRegistryStore&) = delete;
  TTestRegistryStore& operator=(const TTestRegistryStore&) = delete;

  // A store over the test's own; each one sees what the others wrote.
  std::unique_ptr<IRegistryStore> Open() const;

 private:
  struct TPlace;
  std::unique_ptr<TPlace> FPlace;
};

}  // namespace kru::test
