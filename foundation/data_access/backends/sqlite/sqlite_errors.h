// SQLite failures in the form callers expect (see database_error.h).
#pragma once

#include <string>

namespace talvo::db {

// The extended result code and the connection's message.
[[noreturn]] void RaiseSqliteFailure(int code, const std::string& message);

}  // namespace talvo::db
