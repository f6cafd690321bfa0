// Reading record-set rows into the result shapes of the query component.
#pragma once

#include <string>
#include <vector>

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/recordset.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"

namespace talvo::contract_query {

// NULL becomes the empty text; every other value is kept.
Variant NullToEmpty(Variant value);

// One entry per column of the current row (column name -> value, NULL ->
// empty text); an empty dictionary when the set has no row.
DictionaryPtr FirstRowDictionary(db::Recordset& rows);

// The column a caller named (possibly qualified "T.COL") as the record set
// reports it: the unqualified part, upper case.
std::string ResultColumn(const std::string& requested);

// Runs a query as a forward-only, read-only result on a connection of its
// own, hands the rows to `read` and closes both.
template <class Read>
auto ReadQuery(const std::string& sql, Read&& read) {
  db::ConnectionPtr connection = GetTalvoConnection();
  db::RecordsetPtr rows = connection->Open(sql);
  auto result = read(*rows);
  CloseRecordset(rows);
  CloseConnection(connection);
  return result;
}

// Where each requested field stands in the result, found once per query
// rather than by name on every row.  An unknown name fails as a field
// lookup by name does.
struct FieldPositions {
  int32_t lower;
  int32_t upper;
  std::vector<int32_t> columns;  // for elements lower..upper
  // Whether the element's column is asked for once (its value can be moved
  // out of the row rather than copied).
  std::vector<bool> once;
  // Whether the result is the key column followed by exactly the named
  // columns in order, and the names start at 0: a row then becomes its
  // array in place.
  bool in_order = false;
};

FieldPositions FindFields(const db::Recordset& rows, const SafeArray& field_names);

// One array per row: element k holds the column named by the k-th element
// of the field names (indexes 0 to the names' upper bound).
// The current row read once (see Recordset::TakeValues): its first column
// as the key, and one array whose element k holds the column named by the
// k-th element of the field names (indexes 0 to the names' upper bound).
struct KeyedValues {
  Variant key;
  SafeArray values;
};
KeyedValues TakeKeyedRow(db::Recordset& rows, const FieldPositions& fields, bool null_to_empty);

}  // namespace talvo::contract_query
