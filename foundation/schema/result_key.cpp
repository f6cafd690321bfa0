// Version 14: one result row per contract line, plant or application, and
// source.
//
// A procurement application's orders for a line add to one CONTRACTRESULT
// row, made by its first order.  Two first orders arriving at once would
// each find no row and make one; a unique index on (CONTRACTHEADERID,
// CONTRACTLINEID, PLANTCODE, RESULTTYPE) lets the writer add to the row the
// other made instead (INSERT ... ON CONFLICT ... DO UPDATE).  PLANTCODE
// compares without case, as every lookup of the row does.  The index serves
// every lookup of a line's results, so the line index of the table goes.
// No writer before this version made procurement rows, and the export
// makes one row per line and plant, so no database holds two rows of one
// key; one that did would stop the upgrade on the index, naming it.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {

Migration ResultKeyMigration() {
  Migration migration;
  migration.version = 14;
  migration.description = "contract result key";
  migration.RunOnBothEngines({
      "CREATE UNIQUE INDEX IF NOT EXISTS UX_CONTRACTRESULT_KEY ON CONTRACTRESULT "
      "(CONTRACTHEADERID, CONTRACTLINEID, PLANTCODE, RESULTTYPE)",
      "DROP INDEX IF EXISTS IX_CONTRACTRESULT_LINE",
  });
  return migration;
}

}  // namespace talvo::schema
