// The PostgreSQL step of `talvo init`: the database a site names must exist
// before its tables can be made.
#pragma once

#include <string>

namespace talvo::app {

// When `connection_text` names a PostgreSQL database that the server does
// not have, creates it (connecting to the server's "postgres" database as
// the same user) and returns a line saying so.  Returns an empty text when
// there was nothing to do: another engine, or a database that exists or
// cannot be reached for another reason (the upgrade then reports that).
// Fails, saying how to create it by hand, when the creation is refused.
std::string CreateMissingPostgresDatabase(const std::string& connection_text);

}  // namespace talvo::app
