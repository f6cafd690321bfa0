// PostgreSQL failures in the form callers expect (see database_error.h).
#pragma once

#include <string>

namespace talvo::db {

// The five-character SQLSTATE ("" when the server sent none) and the
// server's message.
[[noreturn]] void RaisePostgresFailure(const std::string& sqlstate, const std::string& message);

}  // namespace talvo::db
