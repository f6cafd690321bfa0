// The database check of `GET /health`.
#pragma once

#include <string>

namespace talvo::app {

// Opens the site's contract database connection and runs a trivial query.
// Empty when the database answered; otherwise why it did not.  Reports
// "not configured" (without trying) when there is no configuration file or
// it names no contract database.
std::string ContractDatabaseProblem();

}  // namespace talvo::app
