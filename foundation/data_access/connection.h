// Database connections and record sets as the components use them.
//
// A Connection is what GetTalvoConnection hands out: an Object (so it can be
// passed to other components by name) wrapping a physical connection to
// SQLite or PostgreSQL.  SQL reaches the engine through the dialect layer
// (dialect.h), so components write every statement in one dialect whatever
// the engine.
//
// Inside a transaction every Connection handed out uses the transaction's
// physical connection; Close() on such a handle only detaches the handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/values/object.h"

namespace talvo::db {

enum class Engine { SQLite, PostgreSQL };
const char* EngineName(Engine engine);

class Recordset;
class Connection;
using ConnectionPtr = std::shared_ptr<Connection>;
using RecordsetPtr = std::shared_ptr<Recordset>;

// Cursor and lock kinds as the components name them.
enum class CursorType { ForwardOnly, Keyset, Dynamic, Static };
enum class LockType { ReadOnly, Pessimistic, Optimistic, BatchOptimistic };
enum class CursorLocation { Server = 2, Client = 3 };

// Engine failure numbers: every database failure carries the engine's own
// error code folded into this range, its source "Talvo.Database (<engine>)"
// and the engine's message.
constexpr int32_t kDatabaseErrorBase = static_cast<int32_t>(0x80040E00u);
// The classic provider number for a rejected statement (syntax, constraint).
constexpr int32_t kDatabaseStatementError = static_cast<int32_t>(0x80040E14u);  // -2147217900
// A statement ran past the command timeout, or waited that long for a lock.
constexpr int32_t kDatabaseTimeout = static_cast<int32_t>(0x80040E31u);
// The database could not be reached or refused the login (E_FAIL, as the
// classic provider reports it).
constexpr int32_t kDatabaseCannotConnect = static_cast<int32_t>(0x80004005u);
// An optimistic update found no row with the values it had read.
constexpr int32_t kRowCannotBeLocated = static_cast<int32_t>(0x80040E38u);
// A statement on a connection that is closed, or whose transaction ended.
constexpr int32_t kConnectionClosed = static_cast<int32_t>(0x800A0E78u);  // -2146824584

// The four settings a connection is opened with (the site configuration's
// "Ledra" connection and its "CONNECTIONS" values).
//
// Connection text forms:
//   sqlite:<path>                 a database file (created when missing);
//                                 a relative path is relative to the current
//                                 folder (the configuration resolves it
//                                 against its own folder before);
//   postgresql://... postgres://...   a libpq URI, user and password inside;
//   postgresql:<conninfo>         a libpq "key=value ..." text.
// Timeouts in seconds, 0 = no limit.  The cursor location is kept for the
// callers that read it; every record set reads its rows on the client.
// Enough for a server's busy workers, well under PostgreSQL's default of
// 100 connections for one server process, with room for a second.
constexpr int32_t kDefaultMaxConnections = 40;

struct ConnectionSettings {
  std::string text;
  int32_t command_timeout = 30;
  int32_t connection_timeout = 15;
  // Database connections this process holds open at most (in use and
  // idle); a caller finding them all in use waits up to
  // `connection_timeout` seconds for one.
  int32_t max_connections = kDefaultMaxConnections;
  int32_t cursor_location = static_cast<int32_t>(CursorLocation::Client);
};

// The engine a connection text names; fails for a text of no known form.
Engine EngineOf(std::string_view connection_text);
// The connection text fit for messages: any password replaced by "***".
std::string RedactConnectionText(std::string_view connection_text);
// A message about the connection (the driver's own, which may quote parts
// of the text it could not read) with every password of the text, as
// written and decoded, replaced by "***".
std::string RedactPasswordsIn(std::string message, std::string_view connection_text);

// Opens a connection handle.  Inside a transaction (the current object
// context has one) the handle uses the transaction's one physical
// connection for this text, enlisted on first use: it begins a database
// transaction that commits or rolls back when the host's transaction ends.
// Outside a transaction the handle takes a physical connection from this
// thread's pool and every statement commits on its own.  With `enlist`
// false the handle stays outside the transaction even inside one (tools and
// tests that watch a transaction from outside).
ConnectionPtr OpenConnection(const ConnectionSettings& settings, bool enlist = true);

// Closes this thread's idle pooled connections (tests that drop a
// database, a program that switches sites).
void ClosePooledConnections();

class Connection : public Object {
 public:
  std::string ClassName() const override { return "TalvoData.Connection"; }
  const MethodTable& Methods() const override;

  virtual Engine engine() const = 0;
  virtual bool IsOpen() const = 0;
  // Detaches this handle; a pooled physical connection goes back to the
  // pool, an enlisted one stays with its transaction.
  virtual void Close() = 0;

  // Runs a statement as command text; returns the number of rows affected.
  virtual int64_t Execute(std::string_view sql) = 0;
  // Opens a record set on a query.  max_records > 0 limits the rows read.
  virtual RecordsetPtr Open(std::string_view sql, CursorType cursor = CursorType::ForwardOnly,
                            LockType lock = LockType::ReadOnly, int32_t max_records = 0,
                            CursorLocation location = CursorLocation::Client) = 0;
  // The identity value assigned by the last insert on this connection.
  virtual int64_t LastInsertId() = 0;

  // Runs engine-specific text exactly as given, without the dialect layer
  // (schema definitions written for one engine).
  virtual int64_t ExecuteNative(std::string_view sql) = 0;

  // A database transaction of this handle's own (the classic BeginTrans /
  // CommitTrans / RollbackTrans).  Refused on a handle enlisted in a host
  // transaction, whose work commits with that transaction.
  virtual void BeginTrans() = 0;
  virtual void CommitTrans() = 0;
  virtual void RollbackTrans() = 0;
  // True when the handle works in a host transaction's connection.
  virtual bool enlisted() const = 0;

  int32_t command_timeout() const { return command_timeout_; }
  void set_command_timeout(int32_t seconds) { command_timeout_ = seconds; }
  int32_t connection_timeout() const { return connection_timeout_; }
  int32_t cursor_location() const { return cursor_location_; }
  const std::string& connection_text() const { return connection_text_; }

 protected:
  int32_t command_timeout_ = 30;  // 0 means no limit
  int32_t connection_timeout_ = 15;
  int32_t cursor_location_ = static_cast<int32_t>(CursorLocation::Client);
  std::string connection_text_;
};

}  // namespace talvo::db
