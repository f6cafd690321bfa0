// Version 2: the tables of the framework substitutes kept in the contract
// database (the currency rate store of MerexCommon.Currency).
#include "foundation/schema/table_definition.h"

namespace talvo::schema {

Migration FrameworkTablesMigration() {
  Migration migration;
  migration.version = 2;
  migration.description = "currency rates";
  migration.tables.push_back(TableDef{"CURRENCYRATE",
                                      {{"FROMCURRENCY", ColumnType::Text, true, std::nullopt},
                                       {"TOCURRENCY", ColumnType::Text, true, std::nullopt},
                                       {"VALIDFROM", ColumnType::Date, true, std::nullopt},
                                       {"RATE", ColumnType::Double, true, std::nullopt}},
                                      {"FROMCURRENCY", "TOCURRENCY", "VALIDFROM"},
                                      true,
                                      ""});
  return migration;
}

}  // namespace talvo::schema
