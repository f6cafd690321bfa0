// The SQL texts of the shared data-access procedures (see
// lib_data_access.h for the literal of each value kind).  Column names come
// from callers' dictionaries and arrays: only plain column names may enter
// the text.
#include "foundation/data_access/column_names.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/data_access/table_catalogue.h"
#include "foundation/data_access/value_kind.h"

namespace talvo {
namespace {

enum class Use { CheckIfExists, NewValue, UpdateKey, DeleteKey };

std::string Literal(const Variant& value, Use use) {
  switch (value.type()) {
    case VarType::String:
      return use == Use::NewValue ? db::SqlText(value.ToString()) : db::SqlString(value.ToString());
    case VarType::Long:
      return db::SqlLong(value.ToLong());
    case VarType::Double:
      return db::SqlDouble(value.ToDouble());
    case VarType::Date:
      return db::SqlDate(value.ToDate());
    case VarType::Boolean:
      return value.ToBool() ? "1" : "0";
    case VarType::Null:
      return "NULL";
    case VarType::Empty:
      return use == Use::CheckIfExists ? "" : "NULL";
    default:
      return value.ToString();
  }
}

// Flags are read with null counting as false.
bool FlagSet(const Variant& flag) {
  return !flag.IsNull() && flag.ToBool();
}

// Text given for a number or date column, and a number given for a date
// column, are converted as a record set's field write converts them, so
// that the engines cannot differ: SQLite would keep "12x" as text in a
// numeric column and a serial of 1e300 in a date column.
Variant ForColumn(std::string_view table, const Dictionary::Entry& entry) {
  const bool text = entry.value.IsString();
  if (!text && !entry.value.IsNumber()) return entry.value;
  const std::string column = entry.key.ToString();
  const auto kind = db::Tables().ColumnKind(table, column);
  if (!kind || *kind == db::ValueKind::Text) return entry.value;
  if (!text && *kind != db::ValueKind::Date) return entry.value;
  return db::CoerceForColumn(entry.value, *kind, column);
}

// A new value's literal: a NULL where the column refuses NULL but has a
// default is written as that default.  A value that cannot be stored fails
// naming its column.
std::string NewValueLiteral(std::string_view table, const Dictionary::Entry& entry) {
  if (entry.value.IsNull()) {
    if (auto stored = db::Tables().StoredInsteadOfNull(table, entry.key.ToString())) {
      return Literal(*stored, Use::NewValue);
    }
  }
  const Variant value = ForColumn(table, entry);  // names the column itself
  try {
    return Literal(value, Use::NewValue);
  } catch (const Failure& failure) {
    throw Failure(failure.number(), failure.source(),
                  failure.description() + " (column " + entry.key.ToString() + ")");
  }
}

std::string AssignmentList(std::string_view table, const Dictionary& entries, Use use,
                           const char* separator) {
  std::string text;
  bool first = true;
  for (const Dictionary::Entry& entry : entries.entries()) {
    if (!first) text += separator;
    first = false;
    text += db::CheckedColumnName(entry.key) + "=" +
            (use == Use::NewValue ? NewValueLiteral(table, entry) : Literal(entry.value, use));
  }
  return text;
}

}  // namespace

std::string BuildCheckIfExistsSql(std::string_view table, const SafeArray& columns,
                                  const SafeArray& values, const SafeArray& text_flags) {
  if (columns.Length() == 0) return std::string();
  std::string sql = "SELECT TOP 1 " + db::CheckedColumnName(columns.At(columns.LBound())) +
                    " FROM " + std::string(table) + " WHERE";
  for (int32_t i : columns.Indexes()) {
    sql += i == columns.LBound() ? " " : " AND ";
    sql += db::CheckedColumnName(columns.At(i));
    const Variant& value = values.At(i);
    if (value.IsNull()) {
      sql += " IS NULL";
    } else if (FlagSet(text_flags.At(i))) {
      sql += "=" + db::SqlString(value.ToString());
    } else {
      sql += "=" + Literal(value, Use::CheckIfExists);
    }
  }
  return sql;
}

std::string BuildInsertSql(std::string_view table, const Dictionary& values) {
  std::string names, literals;
  bool first = true;
  for (const Dictionary::Entry& entry : values.entries()) {
    if (!first) {
      names += ",";
      literals += ",";
    }
    first = false;
    names += db::CheckedColumnName(entry.key);
    literals += NewValueLiteral(table, entry);
  }
  return "INSERT " + std::string(table) + "(" + names + ") VALUES (" + literals + ")";
}

std::string BuildUpdateSql(std::string_view table, const Dictionary& values,
                           const Dictionary& keys) {
  return "UPDATE " + std::string(table) + " SET " +
         AssignmentList(table, values, Use::NewValue, ",") + " WHERE " +
         AssignmentList(table, keys, Use::UpdateKey, " AND ");
}

std::string BuildDeleteSql(std::string_view table, const Dictionary& keys) {
  return "DELETE FROM " + std::string(table) + " WHERE " +
         AssignmentList(table, keys, Use::DeleteKey, " AND ");
}

}  // namespace talvo
