/*
 * Shared helpers for the record-keeping components: ReplaceRecord rewrites one keyed row by
 * deleting it and inserting the merged key and values on a single connection, Columns builds the
 * ordered column dictionaries it takes, and RequiredCode rejects blank key texts before they reach
 * any SQL.
 */
#include "foundation/suite/suite_records.h"

#include "foundation/data_access/lib_data_access.h"
#include "foundation/errors/failure.h"
#include "foundation/values/text.h"

namespace talvo::suite {

void ReplaceRecord(const std::string& table, const Dictionary& key, const Dictionary& values) {
  db::ConnectionPtr connection = GetTalvoConnection();
  DeleteTable(table, key, connection);
  Dictionary row;
  for (const auto& entry : key.entries()) row.Add(entry.key, entry.value);
  for (const auto& entry : values.entries()) {
    // Missing and blank values are written as NULL rather than as an empty text.
    row.Add(entry.key,
            entry.value.IsMissing() || entry.value.IsBlank() ? Variant::Null() : entry.value);
  }
  InsertTable(table, row, connection);
  CloseConnection(connection);
}

DictionaryPtr Columns(std::initializer_list<std::pair<const char*, Variant>> entries) {
  auto columns = Dictionary::Create();
  for (const auto& [name, value] : entries) columns->Add(Variant(name), value);
  return columns;
}

std::string RequiredCode(const std::string& text, const char* source, const char* what) {
  const std::string code(TrimSpaces(text));
  if (code.empty()) {
    throw Failure(err::kInvalidProcedureCall, source, std::string(what) + " must not be blank");
  }
  return code;
}

}  // namespace talvo::suite
