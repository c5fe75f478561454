#pragma once
// The registry store of this desktop: one SQLite database file that every application of the
// user opens at once. WAL journal and a busy timeout let two writers both succeed; every
// write is its own transaction, so a write whose call returned survives the end of the
// process. A file that is damaged or holds something else is moved aside (never deleted) and
// the call that found it fails with a text saying so; the next call starts a new store.

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/registry/registry_store.h"

namespace kru {

class TSqliteDatabase;
class ESqliteError;

class TSqliteRegistryStore : public IRegistryStore {
 public:
  explicit TSqliteRegistryStore(std::string path);
  ~TSqliteRegistryStore() override;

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
  // Runs `work` with the open database; turns SQLite's failures into ERegistryError.
  template <class F>
  auto Guarded(F&& work);
  TSqliteDatabase& Database();
  void Open();
  [[noreturn]] void Fail(const ESqliteError& error);
  void TrimJournal();
  // Moves the file (and its journal) aside; the name it got, or "" when that failed.
  std::string MoveAside();

  std::string FPath;
  std::unique_ptr<TSqliteDatabase> FDb;
  dev_t FDevice = 0;
  ino_t FInode = 0;
};

}  // namespace kru
