// File work tied to the end of the current transaction.
//
// The stores are not transactional, the rows are: removing a file before
// the deletion of its row commits would lose the file of a row that rolls
// back, and a file written for a row that rolls back would be left behind.
// So deletions wait for the commit, and new files are removed again on
// rollback.  The work runs after the database has committed (its resource
// key sorts after the connections'); a failure of it is logged, never
// raised, since the database work it follows is already durable.
#pragma once

#include <functional>

namespace talvo::general_mts {

// Runs `work` when the current transaction commits; outside a transaction,
// at once.
void AfterCommit(std::function<void()> work);
// Runs `work` when the current transaction rolls back; outside a
// transaction, never.
void OnRollback(std::function<void()> work);

}  // namespace talvo::general_mts
