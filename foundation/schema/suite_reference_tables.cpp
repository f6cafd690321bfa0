// Version 15: the data of two more substitutes of the suite.
//
// SUITEREFERENCE records that a record of another module of the suite (a
// purchase order of the procurement product, a tender of the tendering
// product...) refers to a row of this module's tables, by table and key
// value; the framework's referential checker answers from it for the
// modules outside this system.  TEMPLATEATTRIBUTE holds the attributes of
// the tendering product's templates with their data type (3: an amount).
#include "foundation/schema/table_definition.h"

namespace talvo::schema {

Migration SuiteReferenceTablesMigration() {
  Migration migration;
  migration.version = 15;
  migration.description = "suite references and template attributes";
  migration.tables.push_back(TableDef{"SUITEREFERENCE",
                                      {{"REFERREDTABLE", ColumnType::Text, true, std::nullopt},
                                       {"KEYVALUE", ColumnType::Text, true, std::nullopt},
                                       {"REFERRINGMODULE", ColumnType::Text, true, std::nullopt}},
                                      {"REFERREDTABLE", "KEYVALUE", "REFERRINGMODULE"},
                                      true,
                                      ""});
  migration.tables.push_back(TableDef{"TEMPLATEATTRIBUTE",
                                      {{"ATTRIBUTECODE", ColumnType::Text, true, std::nullopt},
                                       {"DATATYPE", ColumnType::Integer, true, std::nullopt},
                                       {"DISPLAYNAME", ColumnType::Text, false, std::nullopt}},
                                      {"ATTRIBUTECODE"},
                                      true,
                                      ""});
  return migration;
}

}  // namespace talvo::schema
