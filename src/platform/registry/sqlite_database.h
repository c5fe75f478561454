#pragma once
// A thin owner of one SQLite connection and its statements. Every value reaches SQL as a
// bound parameter; statement texts are constants of the caller.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kru {

// A failed SQLite call: the primary result code and SQLite's text for it.
class ESqliteError : public std::exception {
 public:
  ESqliteError(int code, std::string text) : FCode(code), FText(std::move(text)) {}
  int Code() const { return FCode; }
  // The file is damaged or is no database at all.
  bool Damaged() const;
  const char* what() const noexcept override { return FText.c_str(); }

 private:
  int FCode;
  std::string FText;
};

class TSqliteStatement {
 public:
  TSqliteStatement(sqlite3* db, std::string_view sql);
  ~TSqliteStatement();
  TSqliteStatement(const TSqliteStatement&) = delete;
  TSqliteStatement& operator=(const TSqliteStatement&) = delete;

  // Parameters are numbered from 1, as ?1, ?2 in the text.
  TSqliteStatement& Bind(int index, std::string_view text);
  TSqliteStatement& Bind(int index, std::int64_t number);
  // True while a row is there.
  bool Step();
  // Steps to the end; the number of rows the statement changed.
  int Run();
  std::string Text(int column) const;
  std::int64_t Integer(int column) const;
  // Ends the run (and the read it holds) and clears the parameters, for the next use.
  void Reset();

 private:
  sqlite3* FDb;
  sqlite3_stmt* FStatement = nullptr;
};

class TSqliteDatabase {
 public:
  // Opens (creating when missing) the file, never following a symbolic link; with `readOnly`,
  // an existing file only for reading.
  explicit TSqliteDatabase(const std::string& path, bool readOnly = false);
  ~TSqliteDatabase();
  TSqliteDatabase(const TSqliteDatabase&) = delete;
  TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;

  void SetBusyTimeout(int milliseconds);
  // Runs constant SQL without parameters.
  void Execute(std::string_view sql);
  // The statement for `sql`, prepared at its first use and kept; it is reset when the
  // returned handle goes, so that no read stays open between calls.
  class TUse {
   public:
    explicit TUse(TSqliteStatement& statement) : FStatement(statement) {}
    ~TUse() { FStatement.Reset(); }
    TUse(const TUse&) = delete;
    TUse& operator=(const TUse&) = delete;
    TSqliteStatement* operator->() const { return &FStatement; }

   private:
    TSqliteStatement& FStatement;
  };
  TUse Use(std::string_view sql);
  // The first column of the first row of constant SQL, as text.
  std::string QueryText(std::string_view sql);

 private:
  sqlite3* FDb = nullptr;
  std::map<std::string, std::unique_ptr<TSqliteStatement>, std::less<>> FStatements;
};

// Runs `work` inside BEGIN IMMEDIATE ... COMMIT, rolling back when it throws. IMMEDIATE takes
// the write lock at once, so a writer waits for another one in the busy timeout instead of
// failing when it upgrades.
template <class F>
void InWriteTransaction(TSqliteDatabase& db, F&& work) {
  db.Execute("BEGIN IMMEDIATE");
  try {
    work();
    db.Execute("COMMIT");
  } catch (...) {
    try {
      db.Execute("ROLLBACK");
    } catch (...) {
    }
    throw;
  }
}

}  // namespace kru
