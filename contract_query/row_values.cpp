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
  FieldPositions positions{field_names.LBound(), field_names.UBound(), {}};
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
  return positions;
}

KeyedValues TakeKeyedRow(db::Recordset& rows, const FieldPositions& fields, bool null_to_empty) {
  std::vector<Variant> row = rows.TakeValues();
  KeyedValues keyed{row.at(0), SafeArray(0, fields.upper)};
  for (int32_t k : IndexRange(fields.lower, fields.upper)) {
    const auto element = static_cast<size_t>(k - fields.lower);
    Variant& value = row[static_cast<size_t>(fields.columns[element])];
    Variant taken = fields.once[element] ? std::move(value) : value;
    keyed.values.At(k) = null_to_empty ? NullToEmpty(std::move(taken)) : std::move(taken);
  }
  return keyed;
}

}  // namespace talvo::contract_query
