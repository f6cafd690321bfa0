/*
 * Turns a PostgreSQL SQLSTATE and its message into a Failure whose number is chosen by the
 * SQLSTATE class, its first two characters.
 */
#include "foundation/data_access/backends/postgresql/postgres_errors.h"

#include "foundation/data_access/database_error.h"

namespace talvo::db {
namespace {

int32_t PostgresNumber(const std::string& sqlstate) {
  const std::string kind = sqlstate.substr(0, 2);
  // Tested before the classes, because class 57 would otherwise map to cannot connect.
  if (sqlstate == "57014") return kDatabaseTimeout;  // canceled by statement_timeout
  if (kind == "42" || kind == "23" || kind == "22" || kind == "21" || kind == "0A") {
    return kDatabaseStatementError;
  }
  if (kind == "08" || kind == "28" || kind == "3D" || kind == "57") return kDatabaseCannotConnect;
  if (kind == "40" || kind == "55") return kDatabaseTimeout;  // deadlock, lock not available
  // Unlisted classes, and an empty state, fall through to here.
  return kDatabaseErrorBase + 0xFF;
}

}  // namespace

void RaisePostgresFailure(const std::string& sqlstate, const std::string& message) {
  std::string text = message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (!sqlstate.empty()) text += " [SQLSTATE " + sqlstate + "]";
  throw Failure(PostgresNumber(sqlstate), DatabaseSource(Engine::PostgreSQL), text);
}

}  // namespace talvo::db
