/*
 * Turns engine failures into Failure exceptions. A SQLite result code or a PostgreSQL SQLSTATE is
 * mapped to one of the provider's numbers, and the source names the engine through DatabaseSource.
 * The engine's message gets its code appended in brackets. rs::Raise throws the record-set
 * failures with fixed texts under their own record-set source.
 */
#include "foundation/data_access/database_error.h"

#include <sqlite3.h>

namespace talvo::db {
namespace {

// The provider number of an engine failure: rejected statements share the
// classic "statement failed" number, waits past the timeout the timeout
// number, and the rest the engine's primary code folded into the
// provider's range.
int32_t SqliteNumber(int code) {
  // Masking with 0xFF keeps the primary code of an extended one: 2067, a unique-constraint
  // failure, gives 2067 & 0xFF = 19, which is SQLITE_CONSTRAINT, so it maps to
  // kDatabaseStatementError.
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
      // Codes not listed keep their primary value as an offset: SQLITE_IOERR (10) gives
      // kDatabaseErrorBase + 10.
      return kDatabaseErrorBase + (code & 0xFF);
  }
}

int32_t PostgresNumber(const std::string& sqlstate) {
  // The first two characters are the SQLSTATE class; a shorter or empty state yields itself and
  // matches no class below.
  const std::string kind = sqlstate.substr(0, 2);
  // Tested before class 57 below, which would otherwise report a statement timeout as a failure to
  // connect.
  if (sqlstate == "57014") return kDatabaseTimeout;  // canceled by statement_timeout
  if (kind == "42" || kind == "23" || kind == "22" || kind == "21" || kind == "0A") {
    return kDatabaseStatementError;
  }
  if (kind == "08" || kind == "28" || kind == "3D" || kind == "57") return kDatabaseCannotConnect;
  if (kind == "40" || kind == "55") return kDatabaseTimeout;  // deadlock, lock not available
  // Every other class, an empty state included, shares this one number.
  return kDatabaseErrorBase + 0xFF;
}

}  // namespace

std::string DatabaseSource(Engine engine) {
  return std::string("Talvo.Database (") + EngineName(engine) + ")";
}

void RaiseSqliteFailure(int code, const std::string& message) {
  throw Failure(SqliteNumber(code), DatabaseSource(Engine::SQLite),
                message + " [SQLite " + std::to_string(code) + "]");
}

void RaisePostgresFailure(const std::string& sqlstate, const std::string& message) {
  std::string text = message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (!sqlstate.empty()) text += " [SQLSTATE " + sqlstate + "]";
  throw Failure(PostgresNumber(sqlstate), DatabaseSource(Engine::PostgreSQL), text);
}

namespace rs {
void Raise(int32_t number) {
  const char* text = "";
  switch (number) {
    case kItemNotFound:
      text =
          "Item cannot be found in the collection corresponding to the requested name or "
          "ordinal.";
      break;
    case kNoCurrentRecord:
      text =
          "Either BOF or EOF is True, or the current record has been deleted. Requested "
          "operation requires a current record.";
      break;
    case kBadArguments:
      text =
          "Arguments are of the wrong type, are out of acceptable range, or are in conflict "
          "with one another.";
      break;
    case kNotAllowed:
      text = "Operation is not allowed in this context.";
      break;
    case kNotUpdatable:
      text =
          "Current Recordset does not support updating. This may be a limitation of the "
          "provider, or of the selected locktype.";
      break;
    case kObjectClosed:
      text = "Operation is not allowed when the object is closed.";
      break;
  }
  // A number not listed above is thrown with an empty description.
  throw Failure(number, "ADODB.Recordset", text);
}
}  // namespace rs

}  // namespace talvo::db
