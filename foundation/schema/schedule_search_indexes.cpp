// Version 9: one delivery schedule per line and date; category and expiry
// indexes.
//
// InsertDeliverySchedule tests for a schedule on the date before it
// writes; two callers doing so at once both pass the test.  A unique index
// on (CONTRACTHEADERID, CONTRACTLINEID, DELIVERYDATE) lets the store refuse
// the second row.  It serves every lookup of a line's schedules, so the
// line index of the table goes.  A database that already holds two
// schedules of one line on one date (no writer of this system makes them)
// stops the upgrade on the index, naming it, rather than losing either
// quantity silently.
//
// The automatic RFQ listing asks for the active contracts of a few
// categories, then for their lines, or headers of lines without expiry,
// expiring on or before one date.  An index on (CATEGORYID, HEADERSTATUS)
// lets the engines start from those contracts and reach their lines by key
// (without it SQLite walks every active line of the database); an index on
// each expiry date answers the date range where it is the narrower
// condition.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {

Migration ScheduleKeyAndExpiryIndexesMigration() {
  Migration migration;
  migration.version = 9;
  migration.description = "delivery schedule key, category and expiry indexes";
  migration.RunOnBothEngines({
      "DROP INDEX IF EXISTS IX_CONTRACTDELSCHEDULE_LINE",
      "CREATE UNIQUE INDEX IF NOT EXISTS UX_CONTRACTDELSCHEDULE_DATE ON CONTRACTDELSCHEDULE "
      "(CONTRACTHEADERID, CONTRACTLINEID, DELIVERYDATE)",
  });
  migration.indexes = {
      {"IX_CONTRACTHEADER_CATEGORY", "CONTRACTHEADER", {"CATEGORYID", "HEADERSTATUS"}},
      {"IX_CONTRACTLINE_EXPIRY", "CONTRACTLINE", {"EXPIRYDATE"}},
      {"IX_CONTRACTHEADER_EXPIRY", "CONTRACTHEADER", {"EXPIRYDATE"}},
  };
  return migration;
}

}  // namespace talvo::schema
