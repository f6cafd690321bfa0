/*
 * Implements and registers the one-argument SQL function TALVO_DATE, which turns date text into
 * its serial number and passes numbers and NULL through.
 */
#include "foundation/data_access/backends/sqlite/sqlite_functions.h"

#include <optional>
#include <string>

#include "foundation/values/date_time.h"

namespace talvo::db {
namespace {

void TalvoDateFunction(sqlite3_context* context, int, sqlite3_value** args) {
  // Integers and floats are returned as doubles unchanged, so only text and blobs reach the parser
  // below.
  switch (sqlite3_value_type(args[0])) {
    case SQLITE_NULL:
      sqlite3_result_null(context);
      return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      sqlite3_result_double(context, sqlite3_value_double(args[0]));
      return;
    default:
      break;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  std::optional<DateTime> date = DateTime::Parse(text ? text : "");
  if (!date) {
    std::string message =
        std::string("invalid input syntax for a date: \"") + (text ? text : "") + "\"";
    // The -1 length makes SQLite read the message up to its terminator; SQLite copies it.
    sqlite3_result_error(context, message.c_str(), -1);
    return;
  }
  sqlite3_result_double(context, date->serial);
}

}  // namespace

void RegisterSqliteFunctions(sqlite3* db) {
  // SQLITE_DETERMINISTIC lets SQLite use the function in index expressions and reuse a result for
  // equal arguments.
  sqlite3_create_function(db, "TALVO_DATE", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                          TalvoDateFunction, nullptr, nullptr);
}

}  // namespace talvo::db
