#include "contract_query/row_values.h"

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
  size_t start = requested.find_first_not_of(' ');
  size_t end = requested.find_last_not_of(' ');
  std::string name =
      start == std::string::npos ? std::string() : requested.substr(start, end - start + 1);
  size_t dot = name.find('.');
  if (dot != std::string::npos) name = name.substr(dot + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace talvo::contract_query
