// The one Recordset implementation: rows read into memory when the set is
// opened (a client-side cursor), so every cursor kind can count, move back
// and filter, and a set can be detached, changed offline and written back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/data_access/connection/db_connection.h"
#include "foundation/data_access/recordset.h"
#include "foundation/data_access/recordset/recordset_filter.h"
#include "foundation/data_access/recordset/recordset_rows.h"

namespace talvo::db {

// Runs the query on the connection and reads its rows (see recordset.h).
RecordsetPtr OpenRecordset(const std::shared_ptr<DbConnection>& connection, std::string_view sql,
                           CursorType cursor, LockType lock, int32_t max_records);

class MemoryRecordset final : public Recordset {
 public:
  MemoryRecordset(std::shared_ptr<DbConnection> connection, CursorType cursor, LockType lock,
                  std::vector<RecordsetColumn> columns, std::vector<RecordsetRow> rows,
                  WriteTarget target);

  bool IsOpen() const override { return open_; }
  void Close() override;
  bool IsBOF() const override;
  bool IsEOF() const override;
  void MoveFirst() override;
  void MoveNext() override;
  void MovePrevious() override;
  void MoveLast() override;
  int32_t RecordCount() const override;
  int32_t FieldCount() const override;
  std::string FieldName(int32_t index) const override;
  Variant Field(std::string_view name) const override;
  Variant Field(int32_t index) const override;
  std::vector<Variant> TakeValues() override;
  void SetField(std::string_view name, const Variant& value) override;
  void AddNew() override;
  void Update() override;
  void UpdateBatch() override;
  void CancelUpdate() override;
  void CancelBatch() override;
  bool EditPending() const override { return open_ && editing_; }
  LockType lock_type() const override { return lock_; }
  CursorType cursor_type() const override { return cursor_; }
  void Detach() override;
  void Attach(const ConnectionPtr& connection) override;
  bool attached() const override { return connection_ != nullptr; }
  void SetFilter(std::string_view criteria) override;
  const std::string& filter() const override { return filter_; }
  SafeArray GetRows() override;

 private:
  void CheckOpen() const;
  void CheckUpdatable() const;
  RecordsetRow& CurrentRow();
  const RecordsetRow& CurrentRow() const;
  // Index into columns_ of a visible field; -1 when there is none.
  int FindColumn(std::string_view name) const;
  size_t VisibleColumn(int32_t index) const;
  // Ends an edit in progress before the cursor moves (as the classic
  // record set does: moving saves the current row).
  void FinishEdit();
  void BeginEdit(bool new_row);
  // Writes the given rows in one database transaction; rows take their new
  // state only when every write succeeded.
  void WriteRows(const std::vector<size_t>& rows);
  void RebuildView();
  void RemoveRow(size_t row);

  std::shared_ptr<DbConnection> connection_;
  CursorType cursor_;
  LockType lock_;
  std::vector<RecordsetColumn> columns_;
  std::vector<RecordsetRow> rows_;
  WriteTarget target_;
  size_t hidden_count_ = 0;

  bool open_ = true;
  std::string filter_;
  std::unique_ptr<FilterExpression> filter_expression_;
  std::vector<size_t> view_;  // rows visible through the filter, in order
  // Position in view_: -1 before the first row (BOF), view_.size() after
  // the last (EOF).
  long position_ = 0;

  // The edit in progress on the current row, and what CancelUpdate
  // restores.
  bool editing_ = false;
  struct EditSnapshot {
    size_t row = 0;
    bool new_row = false;
    RecordsetRow before;
  } snapshot_;
};

}  // namespace talvo::db
