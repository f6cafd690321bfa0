// What a plain sqlite3 connection needs to run the system's statements on
// its database: the TALVO_DATE function the schema's date literals and
// triggers call (the data layer registers the same on its connections).
#pragma once

#include <sqlite3.h>

#include <string>

namespace talvo::bench {

// Opens the file read-write with TALVO_DATE registered; throws on failure.
sqlite3* OpenSqliteClient(const std::string& path);

}  // namespace talvo::bench
