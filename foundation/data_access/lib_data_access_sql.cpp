// The SQL texts of the shared data-access procedures (see
// lib_data_access.h for the literal of each value kind).  Column names come
// from callers' dictionaries and arrays: only plain column names may enter
// the text.
#include "foundation/data_access/column_names.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/schema/schema.h"

namespace talvo {
namespace {

enum class Use { CheckIfExists, NewValue, UpdateKey, DeleteKey };

// Renders one value as a SQL literal by its Variant kind. Only text differs by use: SqlText for
// new values, SqlString elsewhere. Empty gives no text at all when checking existence, and NULL
// otherwise.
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

// A new value's literal: a NULL where the column refuses NULL but has a
// default is written as that default.
std::string NewValueLiteral(std::string_view table, const Dictionary::Entry& entry) {
  // Only a true null is replaced; an Empty value keeps its NULL literal even where the column has
  // a default.
  if (entry.value.IsNull()) {
    if (auto stored = schema::StoredInsteadOfNull(table, entry.key.ToString())) {
      return Literal(*stored, Use::NewValue);
    }
  }
  return Literal(entry.value, Use::NewValue);
}

// Joins "COLUMN=literal" pairs in dictionary order. New values go through NewValueLiteral and keys
// through Literal; an empty dictionary yields empty text.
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
  // No columns give an empty text rather than a statement.
  if (columns.Length() == 0) return std::string();
  // The first column is selected; TOP 1 is SQL Server form that AdaptSql rewrites for the other
  // engines.
  std::string sql = "SELECT TOP 1 " + db::CheckedColumnName(columns.At(columns.LBound())) +
                    " FROM " + std::string(table) + " WHERE";
  // values and text_flags are read at the columns' indexes, so all three arrays need the same
  // bounds.
  for (int32_t i = columns.LBound(); i <= columns.UBound(); ++i) {
    sql += i == columns.LBound() ? " " : " AND ";
    sql += db::CheckedColumnName(columns.At(i));
    const Variant& value = values.At(i);
    // Null is tested before the flag, so a null value reads " IS NULL" even when its text flag is
    // set.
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
  // The text has no INTO, which AddInsertInto supplies later. For example, {ID: 5, FLAG: true} on
  // table T gives "INSERT T(ID,FLAG) VALUES (5,1)".
  return "INSERT " + std::string(table) + "(" + names + ") VALUES (" + literals + ")";
}

std::string BuildUpdateSql(std::string_view table, const Dictionary& values,
                           const Dictionary& keys) {
  // Keys are rendered as UpdateKey, so a null key gives "COL=NULL" and matches no row. For
  // example, values {A: 1} and keys {ID: 7} give "UPDATE T SET A=1 WHERE ID=7".
  return "UPDATE " + std::string(table) + " SET " +
         AssignmentList(table, values, Use::NewValue, ",") + " WHERE " +
         AssignmentList(table, keys, Use::UpdateKey, " AND ");
}

std::string BuildDeleteSql(std::string_view table, const Dictionary& keys) {
  return "DELETE FROM " + std::string(table) + " WHERE " +
         AssignmentList(table, keys, Use::DeleteKey, " AND ");
}

}  // namespace talvo
