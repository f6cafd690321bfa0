// The shared data-access procedures (GetTalvoConnection is in
// connection_settings.cpp).
#include "foundation/data_access/lib_data_access.h"

#include "foundation/components/guard.h"
#include "foundation/errors/error_handler.h"
#include "foundation/errors/failure.h"

namespace talvo {
namespace {

// A statement without a condition would change every row of the table; the
// procedures refuse it on every engine instead of sending it.
void RequireEntries(const Dictionary& entries, const char* procedure, const char* what) {
  if (entries.Count() == 0) {
    Raise(db::kDatabaseStatementError,
          std::string(procedure) + " was given no " + what + ": the statement is refused");
  }
}

// Opens a forward-only, read-only set. It holds rows unless it is both before the first and after
// the last row, which is the state of an empty set. The set is closed before the answer is
// returned.
bool HasRows(db::Connection& connection, const std::string& sql, int32_t max_records) {
  db::RecordsetPtr rows =
      connection.Open(sql, db::CursorType::ForwardOnly, db::LockType::ReadOnly, max_records);
  const bool found = !(rows->IsBOF() && rows->IsEOF());
  CloseRecordset(rows);
  return found;
}

}  // namespace

bool CheckIfExistsInTable(std::string_view table, const SafeArray& columns, const SafeArray& values,
                          const SafeArray& text_flags, db::ConnectionPtr connection) {
  return Guard("Lib_DataAccess.CheckIfExistsInTable", [&] {
    const std::string sql = BuildCheckIfExistsSql(table, columns, values, text_flags);
    // A connection is opened only when the caller passed none, and only that one is closed
    // afterwards; a caller's connection stays open.
    db::ConnectionPtr own = connection ? nullptr : GetTalvoConnection();
    // Passes 0 as the row limit, where CheckIfExistsWithSql passes 1, since the built text already
    // asks for TOP 1.
    const bool found = HasRows(connection ? *connection : *own, sql, 0);
    CloseConnection(own);
    return found;
  });
}

bool CheckIfExistsWithSql(std::string_view sql, db::ConnectionPtr connection) {
  return Guard("Lib_DataAccess.CheckIfExistsWithSql", [&] {
    db::ConnectionPtr own = connection ? nullptr : GetTalvoConnection();
    const bool found = HasRows(connection ? *connection : *own, std::string(sql), 1);
    CloseConnection(own);
    return found;
  });
}

void InsertTable(std::string_view table, const Dictionary& values,
                 const db::ConnectionPtr& connection) {
  Guard("Lib_DataAccess.InsertTable", Votes::Yes, [&] {
    // The text is built before the connection is checked, so a bad column name fails before a
    // missing connection is reported.
    const std::string sql = BuildInsertSql(table, values);
    if (!connection) Raise(err::kObjectRequired, "Object required");
    connection->Execute(sql);
    VoteComplete();
  });
}

void UpdateTable(std::string_view table, const Dictionary& values, const Dictionary& keys,
                 const db::ConnectionPtr& connection) {
  Guard("Lib_DataAccess.UpdateTable", Votes::Yes, [&] {
    const std::string sql = BuildUpdateSql(table, values, keys);
    // Both checks run after building but before Execute, so an UPDATE with an empty SET or WHERE
    // list is never sent.
    RequireEntries(values, "UpdateTable", "column to set");
    RequireEntries(keys, "UpdateTable", "key column");
    if (!connection) Raise(err::kObjectRequired, "Object required");
    connection->Execute(sql);
    VoteComplete();
  });
}

void DeleteTable(std::string_view table, const Dictionary& keys,
                 const db::ConnectionPtr& connection) {
  Guard("Lib_DataAccess.DeleteTable", Votes::Yes, [&] {
    const std::string sql = BuildDeleteSql(table, keys);
    RequireEntries(keys, "DeleteTable", "key column");
    if (!connection) Raise(err::kObjectRequired, "Object required");
    connection->Execute(sql);
    VoteComplete();
  });
}

void CloseRecordset(db::RecordsetPtr& recordset) {
  // The reference is emptied before closing, so the caller's pointer is empty even when closing
  // the set fails.
  db::RecordsetPtr taken = std::move(recordset);
  recordset.reset();
  Guard("Lib_DataAccess.CloseRecordset", [&] {
    if (!taken || !taken->IsOpen()) return;
    // A pending change on a current row is canceled before Close. A batch-optimistic set cancels
    // its whole batch, and any other set cancels the row's update.
    if (!taken->IsBOF() && !taken->IsEOF() && taken->EditPending()) {
      if (taken->lock_type() == db::LockType::BatchOptimistic) {
        taken->CancelBatch();
      } else {
        taken->CancelUpdate();
      }
    }
    taken->Close();
  });
}

void CloseConnection(db::ConnectionPtr& connection) {
  db::ConnectionPtr taken = std::move(connection);
  connection.reset();
  Guard("Lib_DataAccess.CloseConnection", [&] {
    // Only an open connection is closed; a null or already closed one is left alone.
    if (taken && taken->IsOpen()) taken->Close();
  });
}

}  // namespace talvo
