#include "contract_query/row_values.h"

#include "foundation/values/index_range.h"
#include "foundation/values/text.h"

#include <algorithm>
#include <cctype>

namespace talvo::contract_query {

Variant NullToEmpty(Variant value) {
  if (value.IsNull()) return Variant("");
  return value;
}

DictionaryPtr FirstRowDictionary(db::Recordset& rows) {
  auto result = Dictionary::Create();
  if (rows.IsEOF()) return result;
  result->Reserve(static_cast<size_t>(rows.FieldCount()));
  for (int32_t i = 0; i < rows.FieldCount(); ++i) {
    result->Add(Variant(rows.FieldName(i)), NullToEmpty(rows.Field(i)));
  }
  return result;
}

std::string ResultColumn(const std::string& requested) {
  std::string_view name = TrimSpaces(requested);
  size_t dot = name.find('.');
  if (dot != std::string_view::npos) name = name.substr(dot + 1);
  return UpperCase(name);
}

FieldPositions FindFields(const db::Recordset& rows, const SafeArray& field_names) {
  FieldPositions positions{field_names.LBound(), field_names.UBound(), {}, {}};
  for (int32_t k : IndexRange(positions.lower, positions.upper)) {
    const std::string wanted = ResultColumn(field_names.At(k).ToString());
    int32_t found = -1;
    for (int32_t i = 0; i < rows.FieldCount() && found < 0; ++i) {
      if (rows.FieldName(i) == wanted) found = i;
    }
    if (found < 0) rows.Field(wanted);  // raises "Item cannot be found ..."
    positions.columns.push_back(found);
  }
  for (int32_t column : positions.columns) {
    positions.once.push_back(
        std::count(positions.columns.begin(), positions.columns.end(), column) == 1);
  }
  positions.in_order = positions.lower == 0 &&
                       static_cast<size_t>(rows.FieldCount()) == positions.columns.size() + 1;
  for (size_t k = 0; k < positions.columns.size() && positions.in_order; ++k) {
    positions.in_order = positions.columns[k] == static_cast<int32_t>(k) + 1;
  }
  return positions;
}

namespace {

// The value for one element of the array: moved out of the row when its
// column is asked for once, else copied.
Variant TakeElement(std::vector<Variant>& row, const FieldPositions& fields, size_t element,
                    bool null_to_empty) {
  Variant& value = row[static_cast<size_t>(fields.columns[element])];
  if (null_to_empty && value.IsNull()) return Variant("");
  return fields.once[element] ? std::move(value) : value;
}

}  // namespace

KeyedValues TakeKeyedRow(db::Recordset& rows, const FieldPositions& fields, bool null_to_empty) {
  std::vector<Variant> row = rows.TakeValues();
  if (fields.in_order) {
    // The row's own storage becomes the array: one allocation less per row.
    Variant key = std::move(row.at(0));
    row.erase(row.begin());
    if (null_to_empty) {
      for (Variant& value : row) {
        if (value.IsNull()) value = Variant("");
      }
    }
    return {std::move(key), SafeArray::FromList(std::move(row))};
  }
  // Names asked twice, the key asked for, or names with other bounds: the
  // array still runs from 0, places before the names' lower bound staying
  // Empty (and bounds it cannot hold fail as such an array does).
  Variant key = row.at(0);
  SafeArray values(0, fields.upper);
  for (size_t element = 0; element < fields.columns.size(); ++element) {
    values.At(fields.lower + static_cast<int32_t>(element)) =
        TakeElement(row, fields, element, null_to_empty);
  }
  return {std::move(key), std::move(values)};
}

}  // namespace talvo::contract_query
