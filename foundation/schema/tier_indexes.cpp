// Version 5: tier indexes in quantity order.
//
// Every reader of a line's tiers asks for them "ORDER BY QUANTITY" (the
// evaluation walks them upwards, the detail queries list them so).  An
// index on (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY) hands them over in
// that order without a sort, and serves every lookup the line index served,
// which therefore goes.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {

Migration TierIndexesMigration() {
  Migration migration;
  migration.version = 5;
  migration.description = "tier indexes in quantity order";
  migration.RunOnBothEngines({
      "DROP INDEX IF EXISTS IX_CONTRACTPRICE_LINE",
      "DROP INDEX IF EXISTS IX_CONTRACTDISCOUNT_LINE",
  });
  for (const char* table : {"CONTRACTPRICE", "CONTRACTDISCOUNT"}) {
    migration.indexes.push_back({std::string("IX_") + table + "_QUANTITY",
                                 table,
                                 {"CONTRACTHEADERID", "CONTRACTLINEID", "QUANTITY"}});
  }
  return migration;
}

}  // namespace talvo::schema
