// Reading a connection text: which engine, and what to hand its library.
#pragma once

#include <string>
#include <string_view>

#include "foundation/data_access/connection.h"

namespace talvo::db {

struct ConnectionTarget {
  Engine engine;
  // SQLite: the database file path; PostgreSQL: a URI or conninfo for libpq.
  std::string target;
};

// Fails with kDatabaseCannotConnect for a text of no known form.
ConnectionTarget ParseConnectionText(std::string_view text);

// The libpq conninfo of a PostgreSQL connection text (URI or conninfo, with
// or without the "postgresql:" prefix) with its database replaced by
// `database`: how tools make a database on a server and then reach it.
// Throws std::invalid_argument when libpq cannot read the text.
std::string PostgresConninfoWithDatabase(std::string_view server, const std::string& database);

}  // namespace talvo::db
