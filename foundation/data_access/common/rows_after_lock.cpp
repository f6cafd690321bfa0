// A read that follows a row lock, sent with it where the engine allows.
#include <string>

#include "foundation/data_access/connection/db_connection.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/session.h"
#include "foundation/data_access/sql/sql_parameters.h"

namespace talvo::db {
namespace {

// `sql` with its literals taken out as values where `bound` has them, as
// the record sets' reads are, so that the statement is prepared once for
// every value; `sql` as it is otherwise.
BoundText Bound(std::string sql, std::optional<sql::BoundStatement> bound) {
  if (bound) return {std::move(bound->text), std::move(bound->values)};
  return {std::move(sql), {}};
}

std::optional<std::vector<Variant>> FirstRow(Connection& connection, std::string_view query) {
  RecordsetPtr rows = connection.Open(query);
  std::optional<std::vector<Variant>> row;
  if (!rows->IsEOF()) {
    row.emplace();
    for (int32_t i = 0; i < rows->FieldCount(); ++i) row->push_back(rows->Field(i));
  }
  rows->Close();
  return row;
}

}  // namespace

std::optional<std::vector<Variant>> ReadAfterLockingRows(Connection& connection,
                                                         std::string_view table,
                                                         std::string_view condition,
                                                         std::string_view query) {
  auto* own = dynamic_cast<DbConnection*>(&connection);
  if (connection.engine() != Engine::PostgreSQL || own == nullptr) {
    LockRowsForUpdate(connection, table, condition);
    return FirstRow(connection, query);
  }
  // The lock is PostgreSQL's own text, as LockRowsForUpdate sends it (the
  // values bound take nothing from FOR UPDATE, which closes it); the query
  // is adapted as any other.
  const std::string lock_text =
      "SELECT 1 FROM " + std::string(table) + " WHERE " + std::string(condition);
  BoundText lock = Bound(lock_text, sql::BindLiterals(lock_text, Engine::PostgreSQL));
  lock.text += " FOR UPDATE";
  sql::StatementForm form = own->Prepare(query);
  const BoundText read = Bound(std::move(form.adapted), std::move(form.bound));
  ResultTable table_read = own->session().QueryBoundAfter(lock, read, 1);
  if (table_read.rows.empty()) return std::nullopt;
  return std::move(table_read.rows.front());
}

}  // namespace talvo::db
