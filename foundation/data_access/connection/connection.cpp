/*
 * Opens connection handles and runs their statements through the dialect layer. OpenConnection
 * chooses between the current transaction's enlisted session and a session from the pool. Each
 * DbConnection holds a shared SessionSlot, and session() is the single gate that checks that the
 * handle and its session are still there before any statement runs. Execute adapts the text, skips
 * no-ops and session settings already in force, and notes schema changes before running. Methods
 * exposes these operations by name to components.
 */
#include "foundation/data_access/connection.h"

#include "foundation/components/object_context.h"
#include "foundation/data_access/connection/db_connection.h"
#include "foundation/data_access/connection/result_shapes.h"
#include "foundation/data_access/connection/statement_log.h"
#include "foundation/data_access/database_error.h"
#include "foundation/data_access/recordset/recordset_impl.h"
#include "foundation/data_access/sql/dialect.h"
#include "foundation/data_access/sql/sql_tokenizer.h"
#include "foundation/data_access/value_kind.h"
#include "foundation/values/text.h"

namespace talvo::db {
namespace {

bool IsSessionSetting(std::string_view text) {
  // `rfind` from position 0 only tests for the prefix at the start.
  return text.rfind("SET SESSION CHARACTERISTICS", 0) == 0;
}

}  // namespace

ConnectionPtr OpenConnection(const ConnectionSettings& settings, bool enlist) {
  const Engine engine = EngineOf(settings.text);
  // With `enlist` false the context is never looked up, so the handle takes a pooled session even
  // inside a transaction.
  ObjectContext* context = enlist ? CurrentContext() : nullptr;
  Transaction* transaction = context ? context->transaction() : nullptr;
  // A transaction that has already ended gets a pooled session instead of its own.
  if (transaction && !transaction->ended()) {
    return std::make_shared<DbConnection>(settings, engine, EnlistedSlot(*transaction, settings),
                                          true);
  }
  return std::make_shared<DbConnection>(
      settings, engine, std::make_shared<SessionSlot>(AcquireSession(settings)), false);
}

DbConnection::DbConnection(const ConnectionSettings& settings, Engine engine,
                           std::shared_ptr<SessionSlot> slot, bool enlisted)
    : engine_(engine), slot_(std::move(slot)), enlisted_(enlisted) {
  command_timeout_ = settings.command_timeout;
  connection_timeout_ = settings.connection_timeout;
  cursor_location_ = settings.cursor_location;
  connection_text_ = settings.text;
}

DbConnection::~DbConnection() {
  Close();
}

void DbConnection::Close() {
  // Drops this handle's share of the slot; the session itself stays with the pool or the
  // transaction.
  slot_.reset();
}

Session& DbConnection::session() {
  if (!slot_) {
    throw Failure(kConnectionClosed, DatabaseSource(engine_),
                  "Operation is not allowed when the object is closed.");
  }
  // A slot whose session is gone belongs to a transaction that has ended, which is a different
  // case from a closed handle.
  if (!slot_->session) {
    throw Failure(kConnectionClosed, DatabaseSource(engine_),
                  "The transaction this connection belonged to has ended; open a new "
                  "connection.");
  }
  // Set on each use, so a change through set_command_timeout applies from the next statement on.
  slot_->session->SetCommandTimeout(command_timeout_);
  return *slot_->session;
}

std::string DbConnection::Adapt(std::string_view sql, std::optional<std::string_view> as_written) {
  return Prepare(sql, as_written).adapted;
}

sql::StatementForm DbConnection::Prepare(std::string_view sql,
                                         std::optional<std::string_view> as_written) {
  // The statement is noted before the check below, so even empty command text is recorded.
  NoteStatement(as_written.value_or(sql));
  if (sql::HoldsNoStatement(as_written.value_or(sql))) {
    throw Failure(kCommandTextNotSet, DatabaseSource(engine_),
                  "Command text was not set for the command object.");
  }
  return sql::FormForEngine(sql, engine_);
}

int64_t DbConnection::Execute(std::string_view sql) {
  Session& target = session();
  const std::string text = Adapt(sql);
  // Adapting can leave no statement, as in text that was only comments.
  if (sql::HoldsNoStatement(text)) return 0;  // the engine has nothing to do for it
  // The dialect's no-op (the isolation statement on SQLite) needs no trip
  // to the engine, and a session setting already in force on this
  // physical session (pooled sessions keep theirs) is not sent again: both
  // run on every GetTalvoConnection.
  if (text == kNoOpStatement) return 0;
  if (IsSessionSetting(text)) {
    if (target.session_setting() == text) return 0;
    int64_t changed = target.Execute(text);
    target.set_session_setting(text);
    return changed;
  }
  // Schema changes are noted before they run, so the note is made even when the statement fails.
  if (ChangesSchema(text)) NoteSchemaChange();
  return target.Execute(text);
}

int64_t DbConnection::ExecuteNative(std::string_view sql) {
  // Native text skips the dialect layer but still notes schema changes.
  if (ChangesSchema(sql)) NoteSchemaChange();
  return session().Execute(std::string(sql));
}

RecordsetPtr DbConnection::Open(std::string_view sql, CursorType cursor, LockType lock,
                                int32_t max_records, CursorLocation) {
  return OpenRecordset(std::static_pointer_cast<DbConnection>(shared_from_this()), sql, cursor,
                       lock, max_records);
}

int64_t DbConnection::LastInsertId() {
  return session().LastInsertId();
}

void DbConnection::BeginTrans() {
  if (enlisted_) {
    throw Failure(kDatabaseStatementError, DatabaseSource(engine_),
                  "This connection works in the caller's transaction; it cannot begin one of "
                  "its own");
  }
  session().BeginWrite();
}

void DbConnection::CommitTrans() {
  // On an enlisted handle BeginTrans always throws, so the commit below is never reached.
  if (enlisted_) BeginTrans();  // refused the same way
  session().Commit();
}

void DbConnection::RollbackTrans() {
  if (enlisted_) BeginTrans();
  session().Rollback();
}

const MethodTable& Connection::Methods() const {
  // Built once, on first use, and shared by every Connection.
  static const MethodTable table = [] {
    MethodTable t;
    using Self = Connection;
    t.Add<Self>("Execute", 1, {"sql"}, [](Self& self, Arguments& a) {
      // A row count outside the 32-bit range comes back as a double.
      return WholeNumber(self.Execute(a[0].ToString()));
    });
    t.Add<Self>("OpenRecordset", 1, {"sql", "cursorType", "lockType", "maxRecords"},
                [](Self& self, Arguments& a) {
                  // A missing argument takes the same default as Connection::Open; a given number
                  // is cast to the enum as it is.
                  auto cursor = a[1].IsMissing() ? CursorType::ForwardOnly
                                                 : static_cast<CursorType>(a[1].ToLong());
                  auto lock =
                      a[2].IsMissing() ? LockType::ReadOnly : static_cast<LockType>(a[2].ToLong());
                  return Variant(self.Open(a[0].ToString(), cursor, lock,
                                           a[3].IsMissing() ? 0 : a[3].ToLong()));
                });
    t.Add<Self>("Close", 0, {}, [](Self& self, Arguments&) {
      self.Close();
      return Variant();
    });
    t.Add<Self>("State", 0, {},
                [](Self& self, Arguments&) { return Variant(int32_t{self.IsOpen() ? 1 : 0}); });
    t.Add<Self>("CommandTimeout", 0, {"seconds"}, [](Self& self, Arguments& a) {
      // With an argument it sets the timeout and returns the new value; without one it only reads
      // it.
      if (!a[0].IsMissing()) self.set_command_timeout(a[0].ToLong());
      return Variant(self.command_timeout());
    });
    t.Add<Self>("ConnectionTimeout", 0, {},
                [](Self& self, Arguments&) { return Variant(self.connection_timeout()); });
    t.Add<Self>("CursorLocation", 0, {},
                [](Self& self, Arguments&) { return Variant(self.cursor_location()); });
    t.Add<Self>("ConnectionString", 0, {},
                [](Self& self, Arguments&) { return Variant(self.connection_text()); });
    t.Add<Self>("BeginTrans", 0, {}, [](Self& self, Arguments&) {
      self.BeginTrans();
      return Variant();
    });
    t.Add<Self>("CommitTrans", 0, {}, [](Self& self, Arguments&) {
      self.CommitTrans();
      return Variant();
    });
    t.Add<Self>("RollbackTrans", 0, {}, [](Self& self, Arguments&) {
      self.RollbackTrans();
      return Variant();
    });
    return t;
  }();
  return table;
}

}  // namespace talvo::db
