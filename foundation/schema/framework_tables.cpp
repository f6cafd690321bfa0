// Version 2: the tables of the framework substitutes kept in the contract
// database (the currency rate store of MerexCommon.Currency).
#include "foundation/schema/table_definition.h"

namespace talvo::schema {

Migration FrameworkTablesMigration() {
  Migration migration;
  migration.version = 2;
  migration.description = "currency rates";
  migration.tables.push_back(TableDef{"CURRENCYRATE",
                                      {{"FROMCURRENCY", ColumnType::Text, true},
                                       {"TOCURRENCY", ColumnType::Text, true},
                                       {"VALIDFROM", ColumnType::Date, true},
                                       {"RATE", ColumnType::Double, true}},
                                      {"FROMCURRENCY", "TOCURRENCY", "VALIDFROM"},
                                      true,
                                      ""});
  return migration;
}

}  // namespace talvo::schema
