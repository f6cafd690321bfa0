#include "bench/sqlite_client.h"

#include <stdexcept>

#include "foundation/data_access/backends/sqlite/sqlite_functions.h"

namespace talvo::bench {

sqlite3* OpenSqliteClient(const std::string& path) {
  sqlite3* db = nullptr;
  // Without the library's per-call locking, as the system's sessions open
  // theirs: with it every value read takes and frees a mutex.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    throw std::runtime_error("cannot open " + path + ": " + message);
  }
  db::RegisterSqliteFunctions(db);
  // The same page cache and memory map as the system's own sessions, so
  // that both sides read pages alike.
  for (const char* pragma : {"PRAGMA mmap_size=1073741824", "PRAGMA cache_size=-16384"}) {
    sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
  }
  return db;
}

}  // namespace talvo::bench
