#include "platform/registry/sqlite_registry_store.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/registry/registry_path.h"
#include "platform/registry/sqlite_database.h"

namespace kru {

namespace {

// "KRUR": marks the file as a registry store, so that another database found at its place
// is moved aside instead of being written into.
constexpr const char* kApplicationId = "1263687250";
constexpr int kSchemaVersion = 1;
// How long a call waits for another application's write before it fails.
constexpr int kBusyTimeoutMs = 10000;

// Registry value types as Windows numbers them.
constexpr std::int64_t kString = 1;
constexpr std::int64_t kExpandString = 2;
// A write-ahead journal larger than this is copied into the store and emptied after the call.
constexpr off_t kLargestJournal = off_t{1} << 20;

constexpr const char* kSchema[] = {
    "CREATE TABLE registry_keys ("
    " fold TEXT PRIMARY KEY,"  // the folded path; the root key is ''
    " parent TEXT NOT NULL,"   // the parent's folded path
    " name TEXT NOT NULL"      // the last name, as first written
    ") WITHOUT ROWID",
    "CREATE INDEX registry_keys_by_parent ON registry_keys(parent, fold)",
    "CREATE TABLE registry_values ("
    " key_fold TEXT NOT NULL,"
    " fold TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " kind INTEGER NOT NULL,"
    " data TEXT NOT NULL,"
    " PRIMARY KEY (key_fold, fold)"
    ") WITHOUT ROWID",
};

// The range of folded paths below `fold`: every descendant begins with fold + "\", and "]"
// is the character after "\".
std::pair<std::string, std::string> DescendantRange(const std::string& fold) {
  return {fold + '\\', fold + ']'};
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

}  // namespace

TSqliteRegistryStore::TSqliteRegistryStore(std::string path) : FPath(std::move(path)) {}

TSqliteRegistryStore::~TSqliteRegistryStore() = default;

template <class F>
auto TSqliteRegistryStore::Guarded(F&& work) {
  try {
    auto result = work(Database());
    TrimJournal();
    return result;
  } catch (const ESqliteError& error) {
    Fail(error);
  }
}

// A large value, written or replaced (whose old pages are overwritten), would stay in the
// journal beside the store until some later checkpoint; it is copied into the store now and
// the journal emptied. A reader in another application may keep it from being emptied; a
// later call tries again.
void TSqliteRegistryStore::TrimJournal() {
  struct stat st {};
  if (!FDb || stat((FPath + "-wal").c_str(), &st) != 0 || st.st_size <= kLargestJournal) return;
  FDb->QueryText("PRAGMA wal_checkpoint(TRUNCATE)");
}

TSqliteDatabase& TSqliteRegistryStore::Database() {
  if (!FDb) Open();
  return *FDb;
}

void TSqliteRegistryStore::Open() {
  gchar* folder = g_path_get_dirname(FPath.c_str());
  const int made = g_mkdir_with_parents(folder, 0700);
  const int madeError = errno;
  const std::string folderText = folder;
  g_free(folder);
  if (made != 0) {
    throw ERegistryError("The registry store folder " + folderText +
                         " cannot be made: " + ErrorText(madeError));
  }
  // The file is made here so that it is the user's alone from the start; SQLite gives its
  // journal files the same mode.
  int fd = open(FPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  const int openError = errno;
  // A store the user made read-only (or one on a read-only disk) can still be read.
  bool readOnly = false;
  if (fd < 0 && (openError == EACCES || openError == EROFS)) {
    fd = open(FPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    readOnly = fd >= 0;
  }
  if (fd < 0) {
    throw ERegistryError("The registry store " + FPath +
                         " cannot be opened: " + ErrorText(openError));
  }
  struct stat st {};
  fstat(fd, &st);
  if (st.st_uid == geteuid() && (st.st_mode & 077) != 0)
    fchmod(fd, readOnly ? st.st_mode & 0700 : 0600);
  close(fd);
  if (!S_ISREG(st.st_mode)) {
    throw ERegistryError("The registry store " + FPath + " is not a file.");
  }
  FDevice = st.st_dev;
  FInode = st.st_ino;

  auto db = std::make_unique<TSqliteDatabase>(FPath, readOnly);
  db->SetBusyTimeout(kBusyTimeoutMs);
  // Only reads until the file is known to be a store: one that is not stays as it was found.
  if (const std::string check = db->QueryText("PRAGMA quick_check"); check != "ok") {
    throw ESqliteError(SQLITE_CORRUPT, check);
  }
  auto isStore = [&] { return db->QueryText("PRAGMA application_id") == kApplicationId; };
  auto isEmpty = [&] { return db->QueryText("SELECT count(*) FROM sqlite_schema") == "0"; };
  if (!isStore() && !isEmpty()) {
    throw ESqliteError(SQLITE_NOTADB, "the file is not a registry store");
  }
  if (readOnly) {
    // Reads only; every write fails with SQLite's "readonly database".
    if (!isStore())
      throw ERegistryError("The registry store " + FPath + " is read-only and empty.");
    FDb = std::move(db);
    return;
  }
  if (db->QueryText("PRAGMA journal_mode=WAL") != "wal") {
    throw ERegistryError("The registry store " + FPath + " cannot use a write-ahead journal.");
  }
  // With WAL, NORMAL loses no committed write when the process dies; only a power loss may
  // take the last ones, as with the Windows registry's lazy flush.
  db->Execute("PRAGMA synchronous=NORMAL");
  if (!isStore()) {
    InWriteTransaction(*db, [&] {
      // Another application may have made the store since the read above.
      if (isStore()) return;
      if (!isEmpty()) throw ESqliteError(SQLITE_NOTADB, "the file is not a registry store");
      for (const char* sql : kSchema) db->Execute(sql);
      db->Execute(std::string("PRAGMA application_id=") + kApplicationId);
      db->Execute("PRAGMA user_version=" + std::to_string(kSchemaVersion));
    });
  }
  if (std::stoi(db->QueryText("PRAGMA user_version")) > kSchemaVersion) {
    throw ERegistryError("The registry store " + FPath +
                         " was made by a newer version of Kestrune.");
  }
  FDb = std::move(db);
}

void TSqliteRegistryStore::Fail(const ESqliteError& error) {
  FDb.reset();
  if (!error.Damaged()) {
    throw ERegistryError("The registry store " + FPath + " cannot be used: " + error.what());
  }
  const std::string aside = MoveAside();
  if (aside.empty()) {
    throw ERegistryError("The registry store " + FPath + " is damaged (" + error.what() +
                         ") and could not be moved aside.");
  }
  throw ERegistryError("The registry store " + FPath + " is damaged (" + error.what() +
                       "). It was moved to " + aside + "; the next call starts a new store.");
}

std::string TSqliteRegistryStore::MoveAside() {
  struct stat st {};
  // Another application may have moved it already and started a new one in its place.
  if (lstat(FPath.c_str(), &st) != 0 || st.st_dev != FDevice || st.st_ino != FInode) {
    return FPath + ".damaged (moved by another application)";
  }
  GDateTime* now = g_date_time_new_now_utc();
  gchar* stamp = g_date_time_format(now, "%Y%m%d-%H%M%S");
  const std::string base = FPath + ".damaged-" + stamp;
  g_free(stamp);
  g_date_time_unref(now);
  for (int n = 1; n < 100; ++n) {
    const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    if (lstat(aside.c_str(), &st) == 0 || errno != ENOENT) continue;
    if (rename(FPath.c_str(), aside.c_str()) != 0) return {};
    for (const char* journal : {"-wal", "-shm"}) {
      if (lstat((FPath + journal).c_str(), &st) == 0)
        rename((FPath + journal).c_str(), (aside + journal).c_str());
    }
    return aside;
  }
  return {};
}

bool TSqliteRegistryStore::WriteValue(std::string_view key, std::string_view name,
                                      std::string_view data, TRegistryValueKind kind) {
  const auto path = ParseRegistryKeyPath(key);
  const auto fold = FoldRegistryName(name);
  if (!path || !fold) return false;
  return Guarded([&](TSqliteDatabase& db) {
    InWriteTransaction(db, [&] {
      std::string parent;
      for (std::size_t i = 0; i < path->Names.size(); ++i) {
        db.Use("INSERT OR IGNORE INTO registry_keys (fold, parent, name) VALUES (?1, ?2, ?3)")
            ->Bind(1, path->Folds[i])
            .Bind(2, parent)
            .Bind(3, path->Names[i])
            .Run();
        parent = path->Folds[i];
      }
      db.Use(
            "INSERT INTO registry_values (key_fold, fold, name, kind, data)"
            " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (key_fold, fold)"
            " DO UPDATE SET kind = excluded.kind, data = excluded.data")
          ->Bind(1, path->Fold())
          .Bind(2, *fold)
          .Bind(3, name)
          .Bind(4, kind == TRegistryValueKind::ExpandString ? kExpandString : kString)
          .Bind(5, data)
          .Run();
    });
    return true;
  });
}

std::optional<TRegistryValue> TSqliteRegistryStore::ReadValue(std::string_view key,
                                                              std::string_view name) {
  const auto path = ParseRegistryKeyPath(key);
  const auto fold = FoldRegistryName(name);
  if (!path || !fold) return std::nullopt;
  return Guarded([&](TSqliteDatabase& db) -> std::optional<TRegistryValue> {
    const auto row =
        db.Use("SELECT name, kind, data FROM registry_values WHERE key_fold = ?1 AND fold = ?2");
    row->Bind(1, path->Fold()).Bind(2, *fold);
    if (!row->Step()) return std::nullopt;
    const std::int64_t kind = row->Integer(1);
    if (kind != kString && kind != kExpandString) {
      throw ERegistryError("The registry value has a type that cannot be read as text.");
    }
    return TRegistryValue{
        row->Text(0),
        kind == kExpandString ? TRegistryValueKind::ExpandString : TRegistryValueKind::String,
        row->Text(2)};
  });
}

bool TSqliteRegistryStore::ValueExists(std::string_view key, std::string_view name) {
  const auto path = ParseRegistryKeyPath(key);
  const auto fold = FoldRegistryName(name);
  if (!path || !fold) return false;
  return Guarded([&](TSqliteDatabase& db) {
    const auto row = db.Use("SELECT 1 FROM registry_values WHERE key_fold = ?1 AND fold = ?2");
    return row->Bind(1, path->Fold()).Bind(2, *fold).Step();
  });
}

bool TSqliteRegistryStore::DeleteValue(std::string_view key, std::string_view name) {
  const auto path = ParseRegistryKeyPath(key);
  const auto fold = FoldRegistryName(name);
  if (!path || !fold) return false;
  return Guarded([&](TSqliteDatabase& db) {
    return db.Use("DELETE FROM registry_values WHERE key_fold = ?1 AND fold = ?2")
               ->Bind(1, path->Fold())
               .Bind(2, *fold)
               .Run() > 0;
  });
}

bool TSqliteRegistryStore::KeyExists(std::string_view key) {
  const auto path = ParseRegistryKeyPath(key);
  if (!path) return false;
  return Guarded([&](TSqliteDatabase& db) {
    if (path->IsRoot()) return true;
    const auto row = db.Use("SELECT 1 FROM registry_keys WHERE fold = ?1");
    return row->Bind(1, path->Fold()).Step();
  });
}

bool TSqliteRegistryStore::DeleteKey(std::string_view key) {
  const auto path = ParseRegistryKeyPath(key);
  if (!path || path->IsRoot()) return false;
  return Guarded([&](TSqliteDatabase& db) {
    const std::string fold = path->Fold();
    const auto range = DescendantRange(fold);
    const std::string& low = range.first;
    const std::string& high = range.second;
    bool existed = false;
    InWriteTransaction(db, [&] {
      existed = db.Use("DELETE FROM registry_keys WHERE fold = ?1 OR (fold >= ?2 AND fold < ?3)")
                    ->Bind(1, fold)
                    .Bind(2, low)
                    .Bind(3, high)
                    .Run() > 0;
      db.Use(
            "DELETE FROM registry_values"
            " WHERE key_fold = ?1 OR (key_fold >= ?2 AND key_fold < ?3)")
          ->Bind(1, fold)
          .Bind(2, low)
          .Bind(3, high)
          .Run();
    });
    return existed;
  });
}

std::optional<std::vector<std::string>> TSqliteRegistryStore::SubKeys(std::string_view key) {
  if (!KeyExists(key)) return std::nullopt;
  const auto path = ParseRegistryKeyPath(key);
  return Guarded([&](TSqliteDatabase& db) {
    std::vector<std::string> names;
    const auto rows =
        db.Use("SELECT name FROM registry_keys WHERE parent = ?1 AND fold <> '' ORDER BY fold");
    rows->Bind(1, path->Fold());
    while (rows->Step()) names.push_back(rows->Text(0));
    return std::optional(std::move(names));
  });
}

std::optional<std::vector<TRegistryValue>> TSqliteRegistryStore::Values(std::string_view key) {
  if (!KeyExists(key)) return std::nullopt;
  const auto path = ParseRegistryKeyPath(key);
  return Guarded([&](TSqliteDatabase& db) {
    std::vector<TRegistryValue> values;
    const auto rows =
        db.Use("SELECT name, kind, data FROM registry_values WHERE key_fold = ?1 ORDER BY fold");
    rows->Bind(1, path->Fold());
    while (rows->Step()) {
      values.push_back({rows->Text(0),
                        rows->Integer(1) == kExpandString ? TRegistryValueKind::ExpandString
                                                          : TRegistryValueKind::String,
                        rows->Text(2)});
    }
    return std::optional(std::move(values));
  });
}

std::string UserRegistryPath() {
  const char* dataHome = g_getenv("XDG_DATA_HOME");
  const std::string base = dataHome != nullptr && g_path_is_absolute(dataHome)
                               ? std::string(dataHome)
                               : std::string(g_get_home_dir()) + "/.local/share";
  return base + "/kestrune/registry.db";
}

std::unique_ptr<IRegistryStore> OpenUserRegistry() {
  return std::make_unique<TSqliteRegistryStore>(UserRegistryPath());
}

}  // namespace kru
