// Database connections and record sets as the components use them.
//
// A Connection is what GetTalvoConnection hands out: an Object (so it can be
// passed to other components by name) wrapping a physical connection to
// SQLite or PostgreSQL.  SQL reaches the engine through the dialect layer
// (dialect.h), so components write the statements as the Parts quote them.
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

// Cursor and lock kinds as the Parts name them.
enum class CursorType { ForwardOnly, Keyset, Dynamic, Static };
enum class LockType { ReadOnly, Pessimistic, Optimistic, BatchOptimistic };
enum class CursorLocation { Server = 2, Client = 3 };

// Engine failure numbers: every database failure carries the engine's own
// error code folded into this range, its source "Talvo.Database (<engine>)"
// and the engine's message.
constexpr int32_t kDatabaseErrorBase = static_cast<int32_t>(0x80040E00u);
// The classic provider number for a rejected statement (syntax, constraint).
constexpr int32_t kDatabaseStatementError = static_cast<int32_t>(0x80040E14u);  // -2147217900

class Connection : public Object {
 public:
  std::string ClassName() const override { return "ADODB.Connection"; }
  Variant Invoke(std::string_view name, VariantList& args) override;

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

  int32_t command_timeout() const { return command_timeout_; }
  void set_command_timeout(int32_t seconds) { command_timeout_ = seconds; }

 protected:
  int32_t command_timeout_ = 30;  // 0 means no limit
};

}  // namespace talvo::db
