// Version 6: SQLite's number columns refuse text.
//
// SQLite stores a text that does not read as a number as it is, even in a
// column declared INTEGER or REAL: a header then carried "12x" as its
// minimum amount and failed every later computation with it.  Tables
// created from this version on get the triggers with the table (render.cpp);
// this version adds them to the tables earlier versions created.
// PostgreSQL's number types refuse such text themselves.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {

Migration NumberColumnsMigration() {
  Migration migration;
  migration.version = 6;
  migration.description = "number columns refuse text on SQLite";
  for (const Migration& earlier :
       {ContractTablesMigration(), FrameworkTablesMigration(), MasterDataTablesMigration()}) {
    for (const TableDef& table : earlier.tables) {
      for (std::string& trigger : SqliteNumberTriggers(table)) {
        migration.sqlite_statements.push_back(std::move(trigger));
      }
    }
  }
  return migration;
}

}  // namespace talvo::schema
