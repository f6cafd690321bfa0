// The contract database's schema: creating and upgrading it, and what the
// data layer needs to know about its tables.
//
// The schema is versioned: the table TALVO_SCHEMA_VERSION records every
// version a database has.  Upgrade() brings any database, new or old, to
// the latest version; it is idempotent and safe to run from several
// processes at once (the upgrade holds the database's write lock).
//
// Adding tables later (alerts, attachments, master data): write a function
// returning a Migration with the next version number (see
// table_definition.h and contract_tables.cpp) and append it to the list in
// migrations.cpp.  Never change a released migration.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/data_access/connection.h"
#include "foundation/data_access/value_kind.h"
#include "foundation/schema/table_definition.h"
#include "foundation/values/variant.h"

namespace talvo::schema {

// Runs the missing migrations in one transaction on a connection that is
// not enlisted in a host transaction; returns the version reached.
int Upgrade(db::Connection& connection);
// The version the database has (0 for an empty database).
int CurrentVersion(db::Connection& connection);
// The version this program's schema has.
int LatestVersion();

// Table metadata (names compare without regard to case).  Empty results
// for a table the schema does not describe.
const TableDef* FindTable(std::string_view table);
std::vector<std::string> KeyColumns(std::string_view table);
std::string IdentityColumn(std::string_view table);
// What a NULL written to `column` of `table` is stored as: the column's
// default when the column refuses NULL and has a whole-number default (a
// flag left blank by a caller is "not set", 0); nothing when NULL is
// stored as NULL.
std::optional<Variant> StoredInsteadOfNull(std::string_view table, std::string_view column);
// The kind of value a column holds (Flag columns are Integer); nothing for
// a table or column the schema does not describe.
std::optional<db::ValueKind> ColumnKind(std::string_view table, std::string_view column);
// Registers the functions above as the data layer's table catalogue
// (foundation/data_access/table_catalogue.h); done once at start-up.
void RegisterTableCatalogue();
// Every table of the schema, parents before children.
std::vector<std::string> TableNames();

// The statements that create a table / an index on an engine (exposed for
// tests and for tools that print the schema).
std::vector<std::string> CreateTableStatements(const TableDef& table, db::Engine engine);
std::string CreateIndexStatement(const IndexDef& index, db::Engine engine);

}  // namespace talvo::schema
