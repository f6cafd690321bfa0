// The physical connection to one engine, below the Connection handles.
//
// A Session runs exactly the text it is given (the dialect layer has
// already adapted it) and converts the engine's values into Variants:
// whole numbers as 32-bit integers when they fit, REAL/DOUBLE as doubles,
// date columns as dates, NULL as null, text as text; column names in upper
// case.  Sessions are owned by the per-thread pool, by a transaction
// enlistment or by one Connection handle; a session is used by one thread at
// a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/data_access/connection.h"
#include "foundation/data_access/value_kind.h"
#include "foundation/values/variant.h"

namespace talvo::db {

struct ResultColumn {
  std::string name;  // upper case
  ValueKind kind = ValueKind::Other;
};

struct ResultTable {
  std::vector<ResultColumn> columns;
  std::vector<std::vector<Variant>> rows;
  int64_t affected = 0;  // rows changed by a write
};

// A statement and the values bound to its placeholders ("?" on SQLite,
// "$1", "$2", ... on PostgreSQL).
struct BoundText {
  std::string text;
  std::vector<Variant> values;
};

class Session {
 public:
  // A session counted against the process's connection cap (session_pool.h)
  // gives its place back here, once the backend has closed it.
  virtual ~Session();

  virtual Engine engine() const = 0;
  // The connection text the session was opened with (the pool's key).
  const std::string& key() const { return key_; }

  // Runs one statement; returns the number of rows it changed.
  virtual int64_t Execute(const std::string& sql) = 0;
  // Runs one query and reads at most `max_rows` rows (0: every row).
  virtual ResultTable Query(const std::string& sql, int32_t max_rows) = 0;
  // Runs one statement whose values are "?" placeholders bound to `params`,
  // each stored as its column's kind says; returns the rows of a RETURNING
  // clause and the number of rows changed.
  virtual ResultTable Write(const std::string& sql, const std::vector<Variant>& params,
                            const std::vector<ValueKind>& kinds) = 0;
  // Runs one query whose values the dialect layer took out of its text
  // ("?" placeholders bound to `params`, sql_parameters.h) and reads at most
  // `max_rows` rows, as Query does.  Engines keep such statements prepared.
  // Whether a query is better sent with its values bound (QueryBound) now:
  // PostgreSQL sends a read in a transaction holding work as plain text
  // under its savepoint.
  virtual bool TakesBoundValues() { return true; }
  virtual ResultTable QueryBound(const std::string& sql, const std::vector<Variant>& params,
                                 int32_t max_rows) {
    ResultTable table = Write(sql, params, {});
    if (max_rows > 0 && table.rows.size() > static_cast<size_t>(max_rows)) {
      table.rows.resize(static_cast<size_t>(max_rows));
    }
    return table;
  }

  // Runs `lock` (a statement whose rows are not read: a row lock) and then
  // the query `query`, as QueryBound runs it; returns the query's rows.
  // PostgreSQL sends the two in one trip (in a transaction, under one
  // savepoint); each is a statement of its own, which at read committed
  // reads what a writer the lock waited for committed.
  virtual ResultTable QueryBoundAfter(const BoundText& lock, const BoundText& query,
                                      int32_t max_rows) {
    Write(lock.text, lock.values, {});
    return QueryBound(query.text, query.values, max_rows);
  }

  // Seconds a statement may run (SQLite: wait for a lock); 0 = no limit.
  virtual void SetCommandTimeout(int32_t seconds) = 0;
  virtual bool InTransaction() = 0;
  // False once the engine reports the connection broken.
  virtual bool Usable() = 0;
  virtual int64_t LastInsertId() = 0;

  // Starts a transaction that may write: SQLite takes the write lock at once
  // (BEGIN IMMEDIATE), so that concurrent writers wait for each other
  // instead of failing when they upgrade a read lock.
  virtual void BeginWrite() = 0;
  // Starts a transaction for a call that may or may not write: it reads
  // without taking the write lock, and takes it at its first write (SQLite:
  // reads run in a deferred transaction, which is dropped and replaced by
  // an immediate one at the first write, before anything is written).  The
  // default is a transaction that may write from the start.
  virtual void BeginReadFirst() { BeginWrite(); }
  // Makes the current transaction hold the write lock from now on, for a
  // writer about to read what it will write (row_lock.h).  Engines that lock
  // rows instead of the database do nothing here.
  virtual void HoldWriteLock() {}
  void Commit() { Execute("COMMIT"); }
  // The last session-wide setting statement run on this session ("SET
  // SESSION CHARACTERISTICS ..."): it stays in force for the session's life.
  const std::string& session_setting() const { return session_setting_; }
  void set_session_setting(std::string text) { session_setting_ = std::move(text); }
  // Set by the pool on the sessions it counts.
  void set_counted() { counted_ = true; }
  void Rollback() { Execute("ROLLBACK"); }

 protected:
  explicit Session(std::string key) : key_(std::move(key)) {}

 private:
  std::string key_;
  std::string session_setting_;
  bool counted_ = false;
};

using SessionPtr = std::unique_ptr<Session>;

// Opens a session for the settings' connection text (see connection_text.h)
// through the engine's registered backend.
SessionPtr OpenSession(const ConnectionSettings& settings);

// The seam between data access and the engines' client libraries: each
// backend (backends/sqlite, backends/postgresql, built as targets of their
// own) registers how it opens a session; `target` is what
// ParseConnectionText found for it (a file path, a libpq conninfo).  A
// program registers the backends it links before the first connection.
using SessionOpener = SessionPtr (*)(const ConnectionSettings& settings, const std::string& target);
void RegisterBackend(Engine engine, SessionOpener opener);

}  // namespace talvo::db
