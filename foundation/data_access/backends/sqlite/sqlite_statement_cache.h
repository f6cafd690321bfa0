// The prepared statements of one SQLite connection, kept by their text.
//
// Parsing and planning a statement costs about as much as running a short
// lookup; the dialect layer turns the values of the system's SQL into
// parameters (sql_parameters.h), so the statements of one kind share one
// text and are prepared once per connection.  The least recently used ones
// are finalized past `capacity`.  SQLite prepares a kept statement again by
// itself when the schema changed since.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/data_access/session.h"

namespace talvo::db {

class StatementCache {
 public:
  // `db` is the session's handle, read at each use (it is opened after the
  // cache is made).
  StatementCache(sqlite3* const& db, size_t capacity) : db_(db), capacity_(capacity) {}
  ~StatementCache() { Clear(); }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // A statement for `sql` with no bindings, ready to step; the caller gives
  // it back with Release.  Fails for a text that does not prepare or holds
  // more than one statement.
  sqlite3_stmt* Acquire(const std::string& sql);
  // Resets the statement and clears its bindings (a statement in use twice
  // at once was prepared apart and is finalized here).
  void Release(sqlite3_stmt* statement);
  void Clear();

  // The result columns of a statement from Acquire, made by `read` once per
  // preparation of a kept statement: naming and typing every column of a
  // "SELECT *" costs more than reading a row.  SQLite prepares a kept
  // statement again after a schema change, which may change its columns,
  // so they are read again then.
  std::vector<ResultColumn> Columns(sqlite3_stmt* statement,
                                    const std::function<std::vector<ResultColumn>()>& read);

 private:
  struct Entry {
    sqlite3_stmt* statement = nullptr;
    std::list<std::string>::iterator use;  // place in `uses_`
    bool busy = false;
    std::vector<ResultColumn> columns;
    int columns_preparation = -1;  // preparations counted when `columns` were read
  };

  sqlite3_stmt* Prepare(const std::string& sql, bool keep) const;
  void Evict();

  sqlite3* const& db_;
  size_t capacity_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> uses_;  // most recently used first
  // The entries of the kept statements in use (entries in use are never
  // evicted, so the pointers hold).
  std::unordered_map<sqlite3_stmt*, Entry*> busy_;
};

}  // namespace talvo::db
