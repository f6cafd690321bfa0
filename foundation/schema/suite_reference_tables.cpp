// Version 15: references from the suite's other modules.
//
// SUITEREFERENCE records that a record of another module of the suite (a
// purchase order of the procurement product, a tender of the tendering
// product...) refers to a row of this module's tables, by table and key
// value; the framework's referential checker answers from it for the
// modules outside this system.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {

Migration SuiteReferenceTablesMigration() {
  Migration migration;
  migration.version = 15;
  migration.description = "suite references";
  migration.tables.push_back(TableDef{"SUITEREFERENCE",
                                      {{"REFERREDTABLE", ColumnType::Text, true, std::nullopt},
                                       {"KEYVALUE", ColumnType::Text, true, std::nullopt},
                                       {"REFERRINGMODULE", ColumnType::Text, true, std::nullopt}},
                                      {"REFERREDTABLE", "KEYVALUE", "REFERRINGMODULE"},
                                      true,
                                      ""});
  return migration;
}

}  // namespace talvo::schema
