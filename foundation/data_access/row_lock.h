// Row locks for writers that compute a value from the rows they are about
// to extend (the next line number of a contract header).
//
// LockRowsForUpdate makes the rows of `table` matching `condition` (SQL
// text built by the caller from literals) this transaction's until it ends,
// so that a second writer taking the same lock waits for the first to
// commit and then reads what it wrote:
//   PostgreSQL  SELECT ... FOR UPDATE (read committed: the statements after
//               the wait see the other writer's committed rows);
//   SQLite      the transaction takes the database's write lock now (a
//               call's transaction reads without it until its first
//               write), so writers that lock are serialised and each reads
//               what the one before it committed.
// Outside a transaction the lock ends with the statement.
//
// `order` (SQL text, may be empty) is the order in which several rows are
// taken: two writers that lock overlapping sets in one order cannot hold
// one row each and wait for the other's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/data_access/connection.h"
#include "foundation/values/variant.h"

namespace talvo::db {

void LockRowsForUpdate(Connection& connection, std::string_view table, std::string_view condition,
                       std::string_view order = {});

// Kinds of LockKey, one per use, so that keys of different uses never meet.
enum class KeyLock : int32_t {
  PartnerActivation = 1,  // key: the business partner (0 for none)
};

// Takes `key` of `kind` for this transaction, whether or not any row for it
// exists yet (a writer about to create the first one needs it most): a
// second writer taking the same kind and key waits until the first ends.
//   PostgreSQL  pg_advisory_xact_lock(kind, key);
//   SQLite      the database's write lock, as LockRowsForUpdate takes it.
void LockKey(Connection& connection, KeyLock kind, int32_t key);

// The rows of `query` (a SELECT of one table, without TOP) read and taken
// as LockRowsForUpdate takes them, in one statement: a writer that needs
// the values it is about to change reads them already held.
RecordsetPtr OpenRowsForUpdate(Connection& connection, std::string_view query);

// The first row of `query` (a plain SELECT; nothing when it has no row),
// read once the rows of `table` matching `condition` are taken as
// LockRowsForUpdate takes them: a writer that computes from rows the lock
// guards (the highest line number of a header) reads them already held,
// and sees what a writer it waited for committed.  On PostgreSQL the lock
// and the query go out in one trip, as two statements with their values
// bound: each statement reads its own snapshot, so the query, unlike a
// subquery of the locking statement, is read after the wait.
std::optional<std::vector<Variant>> ReadAfterLockingRows(Connection& connection,
                                                         std::string_view table,
                                                         std::string_view condition,
                                                         std::string_view query);

}  // namespace talvo::db
