// Opening a record set: run the query, read every row, and work out where
// changed rows would be written.
#include "foundation/data_access/connection/result_shapes.h"
#include "foundation/data_access/recordset/recordset_impl.h"
#include "foundation/data_access/recordset/recordset_sql.h"
#include "foundation/data_access/sql/sql_parameters.h"
#include "foundation/data_access/table_catalogue.h"

namespace talvo::db {
namespace {

std::string HiddenName(const std::string& key) {
  return "TALVO_KEY_" + key;
}

int FindColumn(const ResultTable& table, size_t from, const std::string& name) {
  for (size_t i = from; i < table.columns.size(); ++i) {
    if (table.columns[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// The columns that find a row again: the hidden keys when they were read,
// else the key among the selected columns, else every column read.
std::vector<size_t> Locator(const ResultTable& table, size_t hidden,
                            const std::vector<std::string>& keys) {
  std::vector<size_t> locator;
  if (hidden > 0) {
    for (size_t i = 0; i < hidden; ++i) locator.push_back(i);
    return locator;
  }
  for (const std::string& key : keys) {
    const int column = FindColumn(table, 0, key);
    if (column < 0) {
      locator.clear();
      break;
    }
    locator.push_back(static_cast<size_t>(column));
  }
  if (locator.empty()) {
    for (size_t i = 0; i < table.columns.size(); ++i) locator.push_back(i);
  }
  return locator;
}

// The query's values go as parameters of a statement the session keeps
// prepared, so that lookups differing only in their values are parsed and
// planned once.
ResultTable RunQuery(Session& session, const sql::StatementForm& form, int32_t max_records) {
  if (MayAskForShapeOnly(form.adapted) && AsksForShapeOnly(sql::TokenList(form.adapted))) {
    return QueryShape(session, form.adapted, max_records);
  }
  if (form.bound && session.TakesBoundValues()) {
    return session.QueryBound(form.bound->text, form.bound->values, max_records);
  }
  return session.Query(form.adapted, max_records);
}

}  // namespace

RecordsetPtr OpenRecordset(const std::shared_ptr<DbConnection>& connection, std::string_view sql,
                           CursorType cursor, LockType lock, int32_t max_records) {
  Session& session = connection->session();
  WriteTarget target;
  std::vector<std::string> keys;
  std::optional<std::string> with_keys;
  if (lock != LockType::ReadOnly) {
    if (std::optional<BaseTable> base = FindBaseTable(sql)) {
      target.table = base->name;
      keys = Tables().KeyColumns(base->name);
      std::vector<std::string> items;
      for (const std::string& key : keys) {
        items.push_back(base->qualifier + "." + key + " AS " + HiddenName(key));
      }
      if (!items.empty()) with_keys = PrependSelectItems(sql, items);
    }
  }
  const sql::StatementForm form = connection->Prepare(with_keys ? *with_keys : sql, sql);
  ResultTable table = RunQuery(session, form, max_records);
  const size_t hidden = with_keys ? keys.size() : 0;

  std::vector<RecordsetColumn> columns;
  for (size_t i = 0; i < table.columns.size(); ++i) {
    RecordsetColumn column{table.columns[i].name, table.columns[i].kind, i < hidden, {}};
    if (column.hidden) column.source = keys[i];
    columns.push_back(std::move(column));
  }
  if (!target.table.empty()) target.locator = Locator(table, hidden, keys);

  std::vector<RecordsetRow> rows;
  rows.reserve(table.rows.size());
  // A read-only set is never written back, so its rows need no copy as read
  // and no record of changed fields.
  const bool writable = lock != LockType::ReadOnly;
  for (auto& values : table.rows) {
    RecordsetRow row;
    if (writable) {
      row.original = values;
      row.changed.assign(columns.size(), false);
    }
    row.values = std::move(values);
    rows.push_back(std::move(row));
  }
  return std::make_shared<MemoryRecordset>(connection, cursor, lock, std::move(columns),
                                           std::move(rows), std::move(target));
}

}  // namespace talvo::db
