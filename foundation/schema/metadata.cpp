// What the data layer asks about the tables: keys, identities, defaults.
#include <charconv>
#include <map>

#include "foundation/data_access/table_catalogue.h"
#include "foundation/data_access/value_kind.h"
#include "foundation/schema/schema.h"
#include "foundation/values/text.h"

namespace talvo::schema {
namespace {

// Every table by upper-case name, the latest definition winning, with the
// columns later versions added.
const std::map<std::string, TableDef>& Tables() {
  // The map is built once, on the first call, from every migration in order. A later definition of
  // a name replaces the earlier one whole, including columns added to it before. An added column
  // whose table is not yet defined is dropped.
  static const std::map<std::string, TableDef> tables = [] {
    std::map<std::string, TableDef> all;
    for (const Migration& migration : Migrations()) {
      // Names are stored upper-case, so every lookup below ignores case.
      for (const TableDef& table : migration.tables) all[UpperCase(table.name)] = table;
      for (const AddedColumn& added : migration.added_columns) {
        auto found = all.find(UpperCase(added.table));
        if (found != all.end()) found->second.columns.push_back(added.column);
      }
    }
    return all;
  }();
  return tables;
}

}  // namespace

// The returned pointer points into the static map and stays valid for the life of the program. An
// unknown table gives nullptr.
const TableDef* FindTable(std::string_view table) {
  auto found = Tables().find(UpperCase(table));
  return found == Tables().end() ? nullptr : &found->second;
}

// An unknown table gives an empty key list, just as a table with no key would.
std::vector<std::string> KeyColumns(std::string_view table) {
  const TableDef* found = FindTable(table);
  return found ? found->key : std::vector<std::string>{};
}

std::string IdentityColumn(std::string_view table) {
  const TableDef* found = FindTable(table);
  return found ? found->identity : std::string();
}

// Only a non-null column whose default reads wholly as a 32-bit integer yields a value. For
// example, a Flag's "0" gives 0. A status's "5" gives nothing, because the column is nullable. A
// text such as "12x" also gives nothing.
std::optional<Variant> StoredInsteadOfNull(std::string_view table, std::string_view column) {
  const TableDef* found = FindTable(table);
  if (!found) return std::nullopt;
  for (const ColumnDef& definition : found->columns) {
    if (!EqualsNoCase(definition.name, column)) continue;
    if (!definition.not_null || !definition.default_value) return std::nullopt;
    const std::string& text = *definition.default_value;
    int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return Variant(number);
  }
  return std::nullopt;
}

// Flags are read as integers. An unknown table or column gives nothing.
std::optional<db::ValueKind> ColumnKind(std::string_view table, std::string_view column) {
  const TableDef* found = FindTable(table);
  if (!found) return std::nullopt;
  for (const ColumnDef& definition : found->columns) {
    if (!EqualsNoCase(definition.name, column)) continue;
    switch (definition.type) {
      case ColumnType::Integer:
      case ColumnType::Flag:
        return db::ValueKind::Integer;
      case ColumnType::Double:
        return db::ValueKind::Double;
      case ColumnType::Date:
        return db::ValueKind::Date;
      case ColumnType::Text:
        return db::ValueKind::Text;
    }
  }
  return std::nullopt;
}

namespace {

// The catalogue holds no state and forwards each query to the free functions above, all of which
// read the one static table map.
class SchemaCatalogue : public db::TableCatalogue {
 public:
  std::vector<std::string> KeyColumns(std::string_view table) const override {
    return schema::KeyColumns(table);
  }
  std::string IdentityColumn(std::string_view table) const override {
    return schema::IdentityColumn(table);
  }
  std::optional<Variant> StoredInsteadOfNull(std::string_view table,
                                             std::string_view column) const override {
    return schema::StoredInsteadOfNull(table, column);
  }
  std::optional<db::ValueKind> ColumnKind(std::string_view table,
                                          std::string_view column) const override {
    return schema::ColumnKind(table, column);
  }
};

}  // namespace

void RegisterTableCatalogue() {
  // The static instance outlives any use of the registered catalogue.
  static const SchemaCatalogue catalogue;
  db::RegisterTableCatalogue(catalogue);
}

// Unlike the map behind FindTable, this list keeps every definition in migration order, with names
// in their written case. A table defined twice appears twice.
std::vector<std::string> TableNames() {
  std::vector<std::string> names;
  for (const Migration& migration : Migrations()) {
    for (const TableDef& table : migration.tables) names.push_back(table.name);
  }
  return names;
}

int LatestVersion() {
  // The newest version is read from the last entry, which is 16 for the current list, so the list
  // must stay in ascending version order.
  return Migrations().empty() ? 0 : Migrations().back().version;
}

}  // namespace talvo::schema
