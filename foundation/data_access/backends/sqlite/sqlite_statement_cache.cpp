/*
 * Hands out prepared statements for one SQLite connection, keyed by their SQL text, and recycles
 * them between uses. Acquire marks a kept entry busy and records it in `busy_`; Release resets it
 * and makes it idle, or finalizes it when it was prepared apart because the kept one was already
 * busy. `uses_` orders texts from most to least recently acquired, and Evict walks it from the
 * back, finalizing idle entries until the count is within capacity. Columns caches column
 * descriptions per entry and reads them again after SQLite re-prepares the statement.
 */
#include "foundation/data_access/backends/sqlite/sqlite_statement_cache.h"

#include "foundation/data_access/backends/sqlite/sqlite_errors.h"

namespace talvo::db {

sqlite3_stmt* StatementCache::Prepare(const std::string& sql, bool keep) const {
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  const unsigned flags = keep ? SQLITE_PREPARE_PERSISTENT : 0;
  const int rc =
      sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), flags, &statement, &tail);
  if (rc != SQLITE_OK) RaiseSqliteFailure(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
  // A text holding only blanks or comments prepares to no statement with SQLITE_OK, so it needs
  // its own failure.
  if (statement == nullptr) RaiseSqliteFailure(SQLITE_MISUSE, "The statement text is empty");
  // One statement per call on both engines: a second one after ";" is
  // refused rather than run unseen.
  for (; tail && *tail; ++tail) {
    if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n' && *tail != ';') {
      sqlite3_finalize(statement);
      RaiseSqliteFailure(SQLITE_ERROR, "cannot run more than one statement at a time");
    }
  }
  return statement;
}

sqlite3_stmt* StatementCache::Acquire(const std::string& sql) {
  auto found = entries_.find(sql);
  if (found != entries_.end()) {
    Entry& entry = found->second;
    // This copy is not in `busy_`, so Release finalizes it and Columns reads its columns on every
    // call.
    if (entry.busy) return Prepare(sql, false);  // in use further up: one of its own
    uses_.splice(uses_.begin(), uses_, entry.use);
    entry.busy = true;
    busy_[entry.statement] = &entry;
    return entry.statement;
  }
  sqlite3_stmt* statement = Prepare(sql, true);
  uses_.push_front(sql);
  // The new entry is busy, so the Evict below can drop only other, idle entries.
  auto [added, inserted] = entries_.emplace(sql, Entry{statement, uses_.begin(), true});
  busy_[statement] = &added->second;
  Evict();
  return statement;
}

void StatementCache::Release(sqlite3_stmt* statement) {
  if (statement == nullptr) return;
  auto found = busy_.find(statement);
  if (found == busy_.end()) {
    sqlite3_finalize(statement);
    return;
  }
  sqlite3_reset(statement);
  // Clearing the bindings keeps Acquire's promise of a statement with no bindings.
  sqlite3_clear_bindings(statement);
  found->second->busy = false;
  busy_.erase(found);
  // Entries past capacity that were busy when added can be dropped only now.
  Evict();
}

std::vector<ResultColumn> StatementCache::Columns(
    sqlite3_stmt* statement, const std::function<std::vector<ResultColumn>()>& read) {
  auto found = busy_.find(statement);
  if (found == busy_.end()) return read();  // prepared for one use only
  Entry& entry = *found->second;
  // The counter starts at 0 and `columns_preparation` at -1, so the first call always reads; after
  // a schema change it reaches 1 and the columns are read again.
  const int preparation = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0);
  if (entry.columns_preparation != preparation) {
    entry.columns = read();
    entry.columns_preparation = preparation;
  }
  return entry.columns;
}

// Drops the least recently used statements not in use beyond the capacity.
void StatementCache::Evict() {
  for (auto use = uses_.end(); entries_.size() > capacity_ && use != uses_.begin();) {
    --use;
    auto entry = entries_.find(*use);
    if (entry->second.busy) continue;
    sqlite3_finalize(entry->second.statement);
    entries_.erase(entry);
    // erase returns the next element; the `--use` at the top then moves on to the next older one.
    use = uses_.erase(use);
  }
}

void StatementCache::Clear() {
  // Finalizes busy kept statements too; statements prepared apart are not in `entries_`.
  for (auto& [sql, entry] : entries_) sqlite3_finalize(entry.statement);
  entries_.clear();
  uses_.clear();
  busy_.clear();
}

}  // namespace talvo::db
