// The SQLite backend: sessions on a database file through sqlite3.
#pragma once

namespace talvo::db {

// Makes "sqlite:" connection texts openable (see RegisterBackend).
void RegisterSqliteBackend();

}  // namespace talvo::db
