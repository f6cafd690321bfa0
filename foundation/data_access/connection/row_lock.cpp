#include "foundation/data_access/row_lock.h"

#include <string>

#include "foundation/data_access/connection/db_connection.h"

namespace talvo::db {

void LockRowsForUpdate(Connection& connection, std::string_view table, std::string_view condition,
                       std::string_view order) {
  if (connection.engine() != Engine::PostgreSQL) {
    // SQLite locks the whole database: the transaction takes the write lock
    // now, so that what it reads next is what no other writer can change.
    if (auto* own = dynamic_cast<DbConnection*>(&connection)) own->session().HoldWriteLock();
    return;
  }
  // Native: the dialect layer knows no FOR UPDATE (the system's SQL never
  // writes one), and the text is PostgreSQL's own.
  std::string sql = "SELECT 1 FROM " + std::string(table) + " WHERE " + std::string(condition);
  if (!order.empty()) sql += " ORDER BY " + std::string(order);
  connection.ExecuteNative(sql + " FOR UPDATE");
}

void LockKey(Connection& connection, KeyLock kind, int32_t key) {
  if (connection.engine() != Engine::PostgreSQL) {
    if (auto* own = dynamic_cast<DbConnection*>(&connection)) own->session().HoldWriteLock();
    return;
  }
  connection.ExecuteNative("SELECT pg_advisory_xact_lock(" +
                           std::to_string(static_cast<int32_t>(kind)) + ", " + std::to_string(key) +
                           ")");
}

RecordsetPtr OpenRowsForUpdate(Connection& connection, std::string_view query) {
  if (connection.engine() != Engine::PostgreSQL) return connection.Open(query);
  // FOR UPDATE closes the statement, after any ORDER BY the dialect layer
  // completes; the layer passes it through as it stands.
  return connection.Open(std::string(query) + " FOR UPDATE");
}

}  // namespace talvo::db
