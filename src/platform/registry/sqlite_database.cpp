/*
 * Wraps one SQLite connection and the statements prepared on it, turning each failed call into an
 * ESqliteError that carries the primary result code. TSqliteDatabase prepares each SQL text once,
 * at its first Use, and keeps it in a map keyed by that text. TUse hands out a statement and
 * resets it when it goes. The map is cleared before the connection closes.
 */
#include "platform/registry/sqlite_database.h"

#include <sqlite3.h>

namespace kru {

namespace {

[[noreturn]] void Fail(sqlite3* db, int code) {
  const char* text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  // The mask keeps the primary code held in the low byte, so Damaged can compare it with
  // SQLITE_CORRUPT and SQLITE_NOTADB.
  throw ESqliteError(code & 0xFF, text != nullptr ? text : sqlite3_errstr(code));
}

}  // namespace

bool ESqliteError::Damaged() const {
  return FCode == SQLITE_CORRUPT || FCode == SQLITE_NOTADB;
}

TSqliteStatement::TSqliteStatement(sqlite3* db, std::string_view sql) : FDb(db) {
  const int rc =
      sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &FStatement, nullptr);
  if (rc != SQLITE_OK) Fail(db, rc);
}

TSqliteStatement::~TSqliteStatement() {
  sqlite3_finalize(FStatement);
}

TSqliteStatement& TSqliteStatement::Bind(int index, std::string_view text) {
  // An empty view may have no data; SQLite needs a pointer to bind a text, not NULL.
  const char* data = text.data() != nullptr ? text.data() : "";
  const int rc =
      sqlite3_bind_text64(FStatement, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) Fail(FDb, rc);
  return *this;
}

TSqliteStatement& TSqliteStatement::Bind(int index, std::int64_t number) {
  const int rc = sqlite3_bind_int64(FStatement, index, number);
  if (rc != SQLITE_OK) Fail(FDb, rc);
  return *this;
}

bool TSqliteStatement::Step() {
  const int rc = sqlite3_step(FStatement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Fail throws, so control never reaches the end without a return.
  Fail(FDb, rc);
}

int TSqliteStatement::Run() {
  while (Step()) {
  }
  // sqlite3_changes counts the rows changed by the connection's last INSERT, UPDATE or DELETE, so
  // it is read right after the run.
  return sqlite3_changes(FDb);
}

std::string TSqliteStatement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStatement, column));
  const int size = sqlite3_column_bytes(FStatement, column);
  // A NULL column gives an empty string.
  return text != nullptr ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

void TSqliteStatement::Reset() {
  sqlite3_reset(FStatement);
  sqlite3_clear_bindings(FStatement);
}

std::int64_t TSqliteStatement::Integer(int column) const {
  return sqlite3_column_int64(FStatement, column);
}

TSqliteDatabase::TSqliteDatabase(const std::string& path, bool readOnly) {
  const int mode = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(path.c_str(), &FDb, mode | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK) {
    // The message is copied before the handle it lives in is closed.
    const std::string text = FDb != nullptr ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc);
    sqlite3_close(FDb);
    throw ESqliteError(rc & 0xFF, text);
  }
  // Only primary codes are reported from then on.
  sqlite3_extended_result_codes(FDb, 0);
}

TSqliteDatabase::~TSqliteDatabase() {
  // Each statement is finalized before the close, which fails while any statement is still
  // unfinalized.
  FStatements.clear();
  sqlite3_close(FDb);
}

TSqliteDatabase::TUse TSqliteDatabase::Use(std::string_view sql) {
  auto it = FStatements.find(sql);
  if (it == FStatements.end()) {
    // The std::less<> comparator lets find search with the view, so only a new entry copies the
    // text.
    it = FStatements.emplace(std::string(sql), std::make_unique<TSqliteStatement>(FDb, sql)).first;
  }
  return TUse(*it->second);
}

void TSqliteDatabase::SetBusyTimeout(int milliseconds) {
  sqlite3_busy_timeout(FDb, milliseconds);
}

void TSqliteDatabase::Execute(std::string_view sql) {
  Use(sql)->Run();
}

std::string TSqliteDatabase::QueryText(std::string_view sql) {
  const TUse statement = Use(sql);
  return statement->Step() ? statement->Text(0) : std::string();
}

}  // namespace kru
