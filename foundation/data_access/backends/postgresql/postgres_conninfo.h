// Reading PostgreSQL connection texts with libpq's own parser.
#pragma once

#include <string>
#include <string_view>

namespace talvo::db {

// The libpq conninfo of a PostgreSQL connection text (URI or conninfo, with
// or without the "postgresql:" prefix) with its database replaced by
// `database`: how tools make a database on a server and then reach it.
// Throws std::invalid_argument when libpq cannot read the text.
std::string PostgresConninfoWithDatabase(std::string_view server, const std::string& database);

}  // namespace talvo::db
