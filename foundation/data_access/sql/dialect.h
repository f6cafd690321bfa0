// The one place where the system's SQL (written in the SQL Server dialect,
// exactly as the components build it) is adapted to the engine that runs it.
//
// Components never branch on the engine; every statement passes through
// AdaptSql before it reaches SQLite or PostgreSQL.  What is adapted:
//   - "SELECT TOP n ..."                      -> "SELECT ... LIMIT n"
//   - "INSERT T(...)" without INTO            -> "INSERT INTO T(...)"
//   - "INSERT INTO T (cols) ( SELECT ... )"   -> parentheses around the SELECT dropped
//   - "SET TRANSACTION ISOLATION LEVEL READ COMMITTED" -> the engine's session setting
//   - ORDER BY on PostgreSQL: NULL sorts below every value (ASC NULLS FIRST,
//     DESC NULLS LAST), as the components' SQL expects and as SQLite does
//   - an empty "IN ()" list fails on both engines, as does an empty text
//   - on SQLite, decimal literals it could read one unit in the last place
//     off: "881.749212" -> "(881749212/1e6)", evaluated exactly
// Date literals (SqlDate) and "date - n days" arithmetic work through the
// schema (see schema/), not through rewriting.
#pragma once

#include <string>
#include <string_view>

#include "foundation/data_access/connection.h"

namespace talvo::db {

// Fails with a Failure (kDatabaseStatementError for an empty IN list,
// kCommandTextNotSet for an empty text) where the statement cannot run.
std::string AdaptSql(std::string_view sql, Engine engine);

// What "SET TRANSACTION ISOLATION LEVEL ..." becomes on SQLite: a query that
// runs and returns no row (SQLite transactions are serializable already).
// Not an empty text, because an empty text fails with kCommandTextNotSet.
inline constexpr std::string_view kNoOpStatement = "SELECT 1 WHERE 0=1";

// "Command text was not set for the command object."
constexpr int32_t kCommandTextNotSet = static_cast<int32_t>(0x80040E0Cu);

}  // namespace talvo::db
