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

}  // namespace talvo::db
