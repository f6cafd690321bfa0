#include "foundation/data_access/backends/sqlite/sqlite_errors.h"

#include <sqlite3.h>

#include "foundation/data_access/database_error.h"

namespace talvo::db {
namespace {

// The provider number of an engine failure: rejected statements share the
// classic "statement failed" number, waits past the timeout the timeout
// number, and the rest the engine's primary code folded into the
// provider's range.
int32_t SqliteNumber(int code) {
  switch (code & 0xFF) {
    case SQLITE_ERROR:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
    case SQLITE_TOOBIG:
      return kDatabaseStatementError;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_INTERRUPT:
      return kDatabaseTimeout;
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_AUTH:
    case SQLITE_PERM:
      return kDatabaseCannotConnect;
    default:
      return kDatabaseErrorBase + (code & 0xFF);
  }
}

}  // namespace

void RaiseSqliteFailure(int code, const std::string& message) {
  throw Failure(SqliteNumber(code), DatabaseSource(Engine::SQLite),
                message + " [SQLite " + std::to_string(code) + "]");
}

}  // namespace talvo::db
