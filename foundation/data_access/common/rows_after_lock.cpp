// A read that follows a row lock, sent with it where the engine allows.
#include <string>

#include "foundation/data_access/connection/db_connection.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/row_lock.h"
#include "foundation/data_access/session.h"
#include "foundation/data_access/sql/sql_parameters.h"

namespace talvo::db {
namespace {

// `sql` with its literals taken out as values, as the record sets' reads
// are, so that the statement is prepared once for every value.
BoundText Bound(const std::string& sql) {
  if (std::optional<sql::BoundStatement> bound = sql::BindLiterals(sql, Engine::PostgreSQL)) {
    return {std::move(bound->text), std::move(bound->values)};
  }
  return {sql, {}};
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
  BoundText lock =
      Bound("SELECT 1 FROM " + std::string(table) + " WHERE " + std::string(condition));
  lock.text += " FOR UPDATE";
  sql::StatementForm form = own->Prepare(query);
  const BoundText read = form.bound
                             ? BoundText{std::move(form.bound->text), std::move(form.bound->values)}
                             : BoundText{std::move(form.adapted), {}};
  ResultTable table_read = own->session().QueryBoundAfter(lock, read, 1);
  if (table_read.rows.empty()) return std::nullopt;
  return std::move(table_read.rows.front());
}

}  // namespace talvo::db
