// The SQLite engine: one database file, opened in WAL mode so that readers
// and a writer do not block each other, with a busy timeout so that
// concurrent writers wait for the lock instead of failing.
//
// Dates are stored as the automation serial (days since 1899-12-30) in
// columns declared DATETIME: comparison and ordering are numeric and
// "date - 30" is thirty days earlier.  TALVO_DATE(text) gives that serial;
// it is registered on every connection.
#include <sqlite3.h>

#include <climits>
#include <cstring>

#include "foundation/data_access/backends/sqlite/sqlite_backend.h"
#include "foundation/data_access/backends/sqlite/sqlite_errors.h"
#include "foundation/data_access/backends/sqlite/sqlite_functions.h"
#include "foundation/data_access/backends/sqlite/sqlite_statement_cache.h"
#include "foundation/data_access/database_error.h"
#include "foundation/data_access/session.h"
#include "foundation/data_access/sql/statement_kind.h"
#include "foundation/values/date_time.h"
#include "foundation/values/text.h"

namespace talvo::db {
namespace {

ValueKind KindOfDeclaredType(const char* declared) {
  if (declared == nullptr) return ValueKind::Other;
  const std::string type = UpperCase(declared);
  auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
  if (has("DATE") || has("TIME")) return ValueKind::Date;
  if (has("INT")) return ValueKind::Integer;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return ValueKind::Text;
  if (has("REAL") || has("FLOA") || has("DOUB") || has("NUMERIC") || has("DECIMAL")) {
    return ValueKind::Double;
  }
  if (has("BOOL")) return ValueKind::Integer;
  return ValueKind::Other;
}

Variant ReadValue(sqlite3_stmt* statement, int index, ValueKind kind) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_NULL:
      return Variant::Null();
    case SQLITE_INTEGER: {
      const sqlite3_int64 value = sqlite3_column_int64(statement, index);
      if (kind == ValueKind::Date) return Variant(DateTime::FromSerial(static_cast<double>(value)));
      return WholeNumber(value);
    }
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(statement, index);
      if (kind == ValueKind::Date) return Variant(DateTime::FromSerial(value));
      return Variant(value);
    }
    default: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
      std::string value(text ? text : "",
                        static_cast<size_t>(sqlite3_column_bytes(statement, index)));
      if (kind == ValueKind::Date) {
        if (auto date = DateTime::Parse(value)) return Variant(*date);
      }
      return Variant(std::move(value));
    }
  }
}

class Statement {
 public:
  Statement(sqlite3* db, StatementCache& cache, const std::string& sql)
      : db_(db), cache_(cache), stmt_(cache.Acquire(sql)) {}
  ~Statement() { cache_.Release(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return stmt_; }

  // Steps once; true while a row is available.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    RaiseSqliteFailure(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
  }

  void Bind(int index, const Variant& value) {
    int rc = SQLITE_OK;
    switch (value.type()) {
      case VarType::Null:
      case VarType::Empty:
        rc = sqlite3_bind_null(stmt_, index);
        break;
      case VarType::Integer:
      case VarType::Long:
        rc = sqlite3_bind_int64(stmt_, index, value.ToLong());
        break;
      case VarType::Boolean:
        rc = sqlite3_bind_int(stmt_, index, value.ToBool() ? 1 : 0);
        break;
      case VarType::Double:
      case VarType::Currency:
      case VarType::Date:
        rc = sqlite3_bind_double(stmt_, index, value.ToDouble());
        break;
      default: {
        std::string text = value.ToString();
        rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT);
      }
    }
    if (rc != SQLITE_OK) RaiseSqliteFailure(rc, sqlite3_errmsg(db_));
  }

  ResultTable ReadAll(int32_t max_rows) {
    ResultTable table;
    // The first step re-prepares a kept statement that a schema change
    // expired; the columns are read after it, or "SELECT *" would report
    // the table as it was when the statement was first prepared.
    bool row_read = Step();
    const int count = sqlite3_column_count(stmt_);
    table.columns = cache_.Columns(stmt_, [&] {
      std::vector<ResultColumn> columns;
      columns.reserve(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(stmt_, i);
        columns.push_back(
            {UpperCase(name ? name : ""), KindOfDeclaredType(sqlite3_column_decltype(stmt_, i))});
      }
      return columns;
    });
    for (; row_read; row_read = Step()) {
      std::vector<Variant> row;
      row.reserve(count);
      for (int i = 0; i < count; ++i) row.push_back(ReadValue(stmt_, i, table.columns[i].kind));
      table.rows.push_back(std::move(row));
      if (max_rows > 0 && static_cast<int32_t>(table.rows.size()) >= max_rows) break;
    }
    table.affected = sqlite3_changes64(db_);
    return table;
  }

 private:
  sqlite3* db_;
  StatementCache& cache_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Enough for every statement kind of a busy call path and then some; each
// kept statement costs a few kilobytes.
constexpr size_t kCachedStatements = 256;

class SqliteSession final : public Session {
 public:
  SqliteSession(const ConnectionSettings& settings, const std::string& path)
      : Session(settings.text) {
    // A session belongs to one thread at a time (the thread's pool or its
    // transaction scope hands it out), so the library's per-call locking of
    // the connection would only cost time on every value read.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      RaiseSqliteFailure(rc, "Cannot open the database \"" + RedactConnectionText(settings.text) +
                                 "\": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    RegisterSqliteFunctions(db_);
    SetCommandTimeout(settings.command_timeout);
    try {
      // WAL lets readers go on while one writer works; NORMAL syncing is
      // safe in WAL mode (a power cut loses at most the last commits, never
      // the file).  The schema has no foreign keys of its own; enforcing
      // them keeps any that later tables declare honest.
      Execute("PRAGMA journal_mode=WAL");
      Execute("PRAGMA synchronous=NORMAL");
      Execute("PRAGMA foreign_keys=ON");
      // Reads go through a memory map of the file (up to 1 GiB), which every
      // session of the process shares through the system's page cache,
      // instead of a read() per page into each session's own cache.  The
      // private cache (16 MiB, grown only as pages are used) then mostly
      // holds pages being written and WAL frames; with a server's dozens
      // of sessions, a larger one per session would only copy the map.
      Execute("PRAGMA mmap_size=1073741824");
      Execute("PRAGMA cache_size=-16384");
    } catch (...) {
      statements_.Clear();
      sqlite3_close(db_);
      db_ = nullptr;
      throw;
    }
  }
  ~SqliteSession() override {
    statements_.Clear();
    sqlite3_close_v2(db_);
  }

  Engine engine() const override { return Engine::SQLite; }

  int64_t Execute(const std::string& sql) override {
    if (!Enter(sql)) return 0;
    Statement statement(db_, statements_, sql);
    Stepped stepped(*this);
    while (statement.Step()) {
    }
    return sqlite3_changes64(db_);
  }

  ResultTable Query(const std::string& sql, int32_t max_rows) override {
    if (!Enter(sql)) return {};
    Statement statement(db_, statements_, sql);
    Stepped stepped(*this);
    return statement.ReadAll(max_rows);
  }

  ResultTable Write(const std::string& sql, const std::vector<Variant>& params,
                    const std::vector<ValueKind>&) override {
    return RunBound(sql, params, 0, false);
  }

  // The data layer binds the values of plain reads only, so the text need
  // not be read again to know it.
  ResultTable QueryBound(const std::string& sql, const std::vector<Variant>& params,
                         int32_t max_rows) override {
    return RunBound(sql, params, max_rows, true);
  }

  void SetCommandTimeout(int32_t seconds) override {
    if (seconds == timeout_) return;
    // 0 means no limit: the longest wait the busy handler can express.
    const int millis = seconds <= 0 || seconds > INT_MAX / 1000 ? INT_MAX : seconds * 1000;
    sqlite3_busy_timeout(db_, millis);
    timeout_ = seconds;
  }

  bool InTransaction() override {
    return mode_ == Mode::Pending || sqlite3_get_autocommit(db_) == 0;
  }
  bool Usable() override { return db_ != nullptr; }
  int64_t LastInsertId() override { return sqlite3_last_insert_rowid(db_); }
  void BeginWrite() override {
    Run("BEGIN IMMEDIATE");
    mode_ = Mode::Writing;
  }
  void BeginReadFirst() override {
    if (sqlite3_get_autocommit(db_) == 0) return;  // already in one
    mode_ = Mode::Pending;
  }
  void HoldWriteLock() override {
    if (mode_ == Mode::Pending || mode_ == Mode::Reading) StartWriting();
  }

 private:
  // Where a transaction begun by BeginReadFirst stands.  Writers queue for
  // SQLite's one write lock with BEGIN IMMEDIATE (waiting out the busy
  // timeout); a reader never queues.  A deferred transaction that has read
  // is not upgraded in place: when another writer committed after its first
  // read, SQLite refuses the upgrade at once (SQLITE_BUSY_SNAPSHOT) instead
  // of waiting.  It has written nothing, so it is rolled back and an
  // immediate one begins, which waits for the lock like any writer and reads
  // the latest rows from there on.  Reads made before the first write are
  // then as a read outside the transaction would be (as on PostgreSQL at
  // read committed); writers that compute from what they read take the lock
  // first (row_lock.h -> HoldWriteLock).
  enum class Mode { None, Pending, Reading, Writing };

  ResultTable RunBound(const std::string& sql, const std::vector<Variant>& params, int32_t max_rows,
                       bool plain_read) {
    if (plain_read ? !EnterToRead() : !Enter(sql)) return {};
    Statement statement(db_, statements_, sql);
    Stepped stepped(*this);
    for (size_t i = 0; i < params.size(); ++i) {
      statement.Bind(static_cast<int>(i + 1), params[i]);
    }
    ResultTable table = statement.ReadAll(max_rows);
    table.affected = sqlite3_changes64(db_);
    return table;
  }

  // Runs a statement outside the bookkeeping (transaction control).
  void Run(const char* sql) {
    Statement statement(db_, statements_, sql);
    while (statement.Step()) {
    }
  }

  void StartWriting() {
    if (mode_ == Mode::Reading) Run("ROLLBACK");
    mode_ = Mode::None;  // if the wait for the lock fails, no transaction is left
    Run("BEGIN IMMEDIATE");
    mode_ = Mode::Writing;
  }

  // Opens the transaction a pending or reading one needs for `sql`; false
  // when `sql` ends a transaction that never began (nothing to run).
  bool Enter(const std::string& sql) {
    if (mode_ != Mode::Pending && mode_ != Mode::Reading) return true;
    if (sql::EndsTransaction(sql)) {
      const bool begun = mode_ == Mode::Reading;
      mode_ = Mode::None;
      if (begun) Run(sql.c_str());
      return false;
    }
    if (sql::IsPlainRead(sql)) return EnterToRead();
    StartWriting();
    return true;
  }

  // Enter for a statement known to be a plain read.
  bool EnterToRead() {
    if (mode_ == Mode::Pending) {
      Run("BEGIN DEFERRED");
      mode_ = Mode::Reading;
    }
    return true;
  }

  // After a statement: SQLite ends a transaction by itself on some errors
  // (and on COMMIT/ROLLBACK run as statements).
  struct Stepped {
    SqliteSession& session;
    ~Stepped() {
      if (session.mode_ != Mode::Pending && sqlite3_get_autocommit(session.db_) != 0) {
        session.mode_ = Mode::None;
      }
    }
  };

  sqlite3* db_ = nullptr;
  StatementCache statements_{db_, kCachedStatements};
  int32_t timeout_ = -1;
  Mode mode_ = Mode::None;
};

}  // namespace

void RegisterSqliteBackend() {
  RegisterBackend(Engine::SQLite,
                  [](const ConnectionSettings& settings, const std::string& path) -> SessionPtr {
                    return std::make_unique<SqliteSession>(settings, path);
                  });
}

}  // namespace talvo::db
