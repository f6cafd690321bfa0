// The connection handle behind every ConnectionPtr the data layer hands out.
#pragma once

#include <memory>
#include <optional>

#include "foundation/data_access/connection.h"
#include "foundation/data_access/connection/session_slot.h"
#include "foundation/data_access/sql/statement_forms.h"

namespace talvo::db {

class DbConnection final : public Connection {
 public:
  DbConnection(const ConnectionSettings& settings, Engine engine, std::shared_ptr<SessionSlot> slot,
               bool enlisted);
  ~DbConnection() override;

  Engine engine() const override { return engine_; }
  bool IsOpen() const override { return slot_ && slot_->session; }
  void Close() override;
  int64_t Execute(std::string_view sql) override;
  RecordsetPtr Open(std::string_view sql, CursorType cursor, LockType lock, int32_t max_records,
                    CursorLocation location) override;
  int64_t LastInsertId() override;
  int64_t ExecuteNative(std::string_view sql) override;
  void BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  bool enlisted() const override { return enlisted_; }

  // The physical connection, with this handle's command timeout applied;
  // fails when the handle is closed or its transaction has ended.
  Session& session();
  // The text as the engine runs it (the dialect layer applied); notes
  // `as_written` (the caller's text, when the data layer added to it) in the
  // statement log; fails for an empty text.
  std::string Adapt(std::string_view sql, std::optional<std::string_view> as_written = {});
  // The same, with the text's literals also taken out as values where the
  // statement is a plain read (see statement_forms.h).
  sql::StatementForm Prepare(std::string_view sql, std::optional<std::string_view> as_written = {});

 private:
  Engine engine_;
  std::shared_ptr<SessionSlot> slot_;
  bool enlisted_;
};

}  // namespace talvo::db
