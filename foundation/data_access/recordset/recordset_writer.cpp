// Writing a record set's pending rows back to its table.
//
// Each row becomes one parameterised INSERT or UPDATE ... RETURNING *, so
// the row reads back what the database stored: the identity assigned to a
// new row, defaults of columns it left out.  A batch runs in one database
// transaction (a savepoint inside an open one), and rows take their new
// values only after every write succeeded: a failed batch leaves the set as
// it was, still pending, and the table untouched.
#include <string>

#include "foundation/data_access/database_error.h"
#include "foundation/data_access/recordset/recordset_impl.h"
#include "foundation/data_access/storable.h"
#include "foundation/data_access/table_catalogue.h"

namespace talvo::db {
namespace {

Variant FitKind(const Variant& value, ValueKind kind) {
  if (kind == ValueKind::Date && (value.IsNumber() || value.IsString())) {
    try {
      return Variant(value.ToDate());
    } catch (const Failure&) {
      return value;
    }
  }
  return value;
}

const std::string& SourceOf(const RecordsetColumn& column) {
  return column.hidden ? column.source : column.name;
}

// The value to send for a column: a NULL where the column refuses NULL
// but has a default is stored as that default.  Field writes already
// refused what no engine stores faithfully; a value that reached the row
// another way is checked again here, before any row of the batch is sent.
Variant Stored(const std::string& table, const RecordsetColumn& column, const Variant& value) {
  if (!value.IsNull()) {
    try {
      RequireStorable(value);
    } catch (const Failure& failure) {
      throw Failure(failure.number(), failure.source(),
                    failure.description() + " (column " + column.name + ")");
    }
    return value;
  }
  return Tables().StoredInsteadOfNull(table, column.name).value_or(value);
}

// The row as the database returned it, over the values it had.
std::vector<Variant> ReadBack(const std::vector<RecordsetColumn>& columns,
                              std::vector<Variant> values, const ResultTable& returned) {
  if (returned.rows.empty()) return values;
  for (size_t c = 0; c < columns.size(); ++c) {
    for (size_t r = 0; r < returned.columns.size(); ++r) {
      if (returned.columns[r].name == SourceOf(columns[c])) {
        values[c] = FitKind(returned.rows[0][r], columns[c].kind);
        break;
      }
    }
  }
  return values;
}

class RowWriter {
 public:
  RowWriter(Session& session, const std::vector<RecordsetColumn>& columns,
            const WriteTarget& target)
      : session_(session),
        columns_(columns),
        target_(target),
        identity_(Tables().IdentityColumn(target.table)) {}

  std::vector<Variant> Write(const RecordsetRow& row) {
    return row.state == RowState::New ? Insert(row) : Change(row);
  }

 private:
  std::vector<Variant> Insert(const RecordsetRow& row) {
    std::string names, marks;
    std::vector<Variant> params;
    std::vector<ValueKind> kinds;
    for (size_t c = 0; c < columns_.size(); ++c) {
      if (columns_[c].hidden || !row.changed[c]) continue;
      // An identity left null is the database's to assign.
      if (columns_[c].name == identity_ && row.values[c].IsNull()) continue;
      names += (names.empty() ? "" : ",") + columns_[c].name;
      marks += marks.empty() ? "?" : ",?";
      params.push_back(Stored(target_.table, columns_[c], row.values[c]));
      kinds.push_back(columns_[c].kind);
    }
    const std::string sql = names.empty()
                                ? "INSERT INTO " + target_.table + " DEFAULT VALUES RETURNING *"
                                : "INSERT INTO " + target_.table + " (" + names + ") VALUES (" +
                                      marks + ") RETURNING *";
    return ReadBack(columns_, row.values, session_.Write(sql, params, kinds));
  }

  std::vector<Variant> Change(const RecordsetRow& row) {
    std::string sets;
    std::vector<Variant> params;
    std::vector<ValueKind> kinds;
    for (size_t c = 0; c < columns_.size(); ++c) {
      if (columns_[c].hidden || !row.changed[c]) continue;
      sets += (sets.empty() ? "" : ",") + columns_[c].name + "=?";
      params.push_back(Stored(target_.table, columns_[c], row.values[c]));
      kinds.push_back(columns_[c].kind);
    }
    if (sets.empty()) return row.values;
    std::string where;
    for (size_t c : target_.locator) {
      where += where.empty() ? "" : " AND ";
      if (row.original[c].IsNull() || row.original[c].IsEmpty()) {
        where += SourceOf(columns_[c]) + " IS NULL";
      } else {
        where += SourceOf(columns_[c]) + "=?";
        params.push_back(row.original[c]);
        kinds.push_back(columns_[c].kind);
      }
    }
    if (where.empty()) rs::Raise(rs::kNotUpdatable);
    const ResultTable result = session_.Write(
        "UPDATE " + target_.table + " SET " + sets + " WHERE " + where + " RETURNING *", params,
        kinds);
    if (result.rows.size() != 1) {
      throw Failure(kRowCannotBeLocated, DatabaseSource(session_.engine()),
                    result.rows.empty()
                        ? "Row cannot be located for updating. Some values may have been "
                          "changed since it was last read."
                        : "Insufficient key column information for updating: the change "
                          "would apply to " +
                              std::to_string(result.rows.size()) + " rows");
    }
    return ReadBack(columns_, row.values, result);
  }

  Session& session_;
  const std::vector<RecordsetColumn>& columns_;
  const WriteTarget& target_;
  std::string identity_;
};

// Runs `body` so that its writes land together or not at all.  A single
// insert in a transaction is one statement, which each engine undoes alone
// when it fails: no savepoint around it.  (An update may find that it
// changed more than one row only once it ran, so it keeps its savepoint.)
template <class Body>
void AllOrNothing(Session& session, bool single_insert, Body&& body) {
  if (!session.InTransaction()) {
    session.BeginWrite();
    try {
      body();
      session.Commit();
    } catch (...) {
      try {
        session.Rollback();
      } catch (...) {
      }
      throw;
    }
    return;
  }
  if (single_insert) return body();
  session.Execute("SAVEPOINT talvo_batch");
  try {
    body();
  } catch (...) {
    try {
      session.Execute("ROLLBACK TO SAVEPOINT talvo_batch");
      session.Execute("RELEASE SAVEPOINT talvo_batch");
    } catch (...) {
    }
    throw;
  }
  session.Execute("RELEASE SAVEPOINT talvo_batch");
}

}  // namespace

void MemoryRecordset::WriteRows(const std::vector<size_t>& rows) {
  if (!connection_) rs::Raise(rs::kNotAllowed);
  if (target_.table.empty()) rs::Raise(rs::kNotUpdatable);
  Session& session = connection_->session();
  RowWriter writer(session, columns_, target_);
  std::vector<std::vector<Variant>> written;
  const bool single_insert = rows.size() == 1 && rows_[rows[0]].state == RowState::New;
  AllOrNothing(session, single_insert, [&] {
    for (size_t row : rows) written.push_back(writer.Write(rows_[row]));
  });
  for (size_t i = 0; i < rows.size(); ++i) {
    RecordsetRow& row = rows_[rows[i]];
    row.values = std::move(written[i]);
    row.original = row.values;
    row.changed.assign(columns_.size(), false);
    row.state = RowState::Unchanged;
  }
}

}  // namespace talvo::db
