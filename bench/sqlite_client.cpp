#include "bench/sqlite_client.h"

#include <stdexcept>

#include "foundation/values/date_time.h"

namespace talvo::bench {
namespace {

// TALVO_DATE(text): the date serial of an ISO date text; numbers and NULL
// pass through.
void TalvoDate(sqlite3_context* context, int, sqlite3_value** args) {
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
  const std::optional<DateTime> date = DateTime::Parse(text ? text : "");
  if (!date) {
    sqlite3_result_error(context, "invalid date", -1);
    return;
  }
  sqlite3_result_double(context, date->serial);
}

}  // namespace

sqlite3* OpenSqliteClient(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    throw std::runtime_error("cannot open " + path + ": " + message);
  }
  sqlite3_create_function(db, "TALVO_DATE", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                          TalvoDate, nullptr, nullptr);
  return db;
}

}  // namespace talvo::bench
