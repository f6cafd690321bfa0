// A read that follows a row lock, sent with it where the engine allows.
#include <string>

#include "foundation/data_access/connection/db_connection.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/session.h"

namespace talvo::db {
namespace {

// A PostgreSQL session in a transaction (begun, or to begin with its next
// write) runs a text of several statements under one savepoint, in one
// trip, and answers with the last statement's rows.  Outside one, each
// statement is a prepared statement of its own, which holds one statement.
bool RunsStatementsTogether(Connection& connection) {
  if (connection.engine() != Engine::PostgreSQL) return false;
  auto* own = dynamic_cast<DbConnection*>(&connection);
  return own != nullptr && own->session().InTransaction();
}

}  // namespace

RecordsetPtr OpenAfterLockingRows(Connection& connection, std::string_view table,
                                  std::string_view condition, std::string_view query) {
  if (!RunsStatementsTogether(connection)) {
    LockRowsForUpdate(connection, table, condition);
    return connection.Open(query);
  }
  // The lock is PostgreSQL's own text, which the dialect layer passes
  // through as it stands; the query after it is adapted as any other.
  const std::string lock =
      "SELECT 1 FROM " + std::string(table) + " WHERE " + std::string(condition) + " FOR UPDATE;\n";
  return connection.Open(lock + std::string(query));
}

}  // namespace talvo::db
