#include "contract_query/row_values.h"

#include "foundation/values/index_range.h"
#include "foundation/values/text.h"

#include <cctype>

namespace talvo::contract_query {

Variant NullToEmpty(Variant value) {
  if (value.IsNull()) return Variant("");
  return value;
}

DictionaryPtr FirstRowDictionary(db::Recordset& rows) {
  auto result = Dictionary::Create();
  if (rows.IsEOF()) return result;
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
  return positions;
}

SafeArray FieldValues(const db::Recordset& rows, const FieldPositions& fields, bool null_to_empty) {
  SafeArray values(0, fields.upper);
  for (int32_t k : IndexRange(fields.lower, fields.upper)) {
    Variant value = rows.Field(fields.columns[static_cast<size_t>(k - fields.lower)]);
    values.At(k) = null_to_empty ? NullToEmpty(std::move(value)) : std::move(value);
  }
  return values;
}

}  // namespace talvo::contract_query
