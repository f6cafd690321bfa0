// The SQL functions every sqlite3 connection to a Talvo database needs: the
// schema's date literals and triggers call TALVO_DATE.  The data layer's
// sessions and any plain sqlite3 client (the benchmark's baseline) register
// them the same way.
#pragma once

#include <sqlite3.h>

namespace talvo::db {

// Registers TALVO_DATE(value) on the connection: the automation serial of
// an ISO date text; a number is already one and passes through; NULL stays
// NULL; any other text fails the statement as the other engine would.
void RegisterSqliteFunctions(sqlite3* db);

}  // namespace talvo::db
