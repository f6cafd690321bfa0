#include "contract_query/row_values.h"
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

}  // namespace talvo::contract_query
