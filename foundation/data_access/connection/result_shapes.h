// The columns of queries that only learn a table's shape.
//
// A writer opens "SELECT * FROM T WHERE 0=1" to get an empty record set of
// the table's columns and adds its row to it.  The answer never has rows
// and only changes with the schema, so it is kept per database (the
// session's connection text) and query: on PostgreSQL that spares a round
// trip per insert.  A CREATE, ALTER or DROP run through any connection of
// this process drops every kept answer; a schema changed by another
// process is seen after a restart, as `talvo init`'s upgrades are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/data_access/session.h"
#include "foundation/data_access/sql/sql_tokenizer.h"

namespace talvo::db {

// True for a plain SELECT that ends in "WHERE 0=1" (in any spacing).
bool AsksForShapeOnly(const sql::TokenList& tokens);
// False when the text cannot ask for a shape only (it does not end in "1"),
// told without reading it all.
bool MayAskForShapeOnly(std::string_view sql);

// True for a statement that changes the schema (CREATE, ALTER, DROP).
bool ChangesSchema(std::string_view sql);
// Drops every kept answer.
void NoteSchemaChange();

// The answer to the shape-only query `sql` on the session's database: the
// kept one, or the engine's (kept for the next time).
ResultTable QueryShape(Session& session, const std::string& sql, int32_t max_rows);

}  // namespace talvo::db
