// Cursor, fields and the editing of rows in memory.  Writing rows back to
// the database is in recordset_writer.cpp.
#include "foundation/data_access/recordset/recordset_impl.h"

#include <utility>

#include "foundation/data_access/database_error.h"
#include "foundation/values/text.h"

namespace talvo::db {

// The hidden key columns form a leading run of columns_, and hidden_count_ counts only that run.
// It stops at the first visible column, so, for example, columns {hidden, hidden, visible} give 2.
MemoryRecordset::MemoryRecordset(std::shared_ptr<DbConnection> connection, CursorType cursor,
                                 LockType lock, std::vector<RecordsetColumn> columns,
                                 std::vector<RecordsetRow> rows, WriteTarget target)
    : connection_(std::move(connection)),
      cursor_(cursor),
      lock_(lock),
      columns_(std::move(columns)),
      rows_(std::move(rows)),
      target_(std::move(target)) {
  while (hidden_count_ < columns_.size() && columns_[hidden_count_].hidden) ++hidden_count_;
  // With no filter yet, the view lists every row in order and the cursor sits on the first one, or
  // at EOF when there are no rows.
  RebuildView();
}

void MemoryRecordset::CheckOpen() const {
  if (!open_) rs::Raise(rs::kObjectClosed);
}

void MemoryRecordset::CheckUpdatable() const {
  CheckOpen();
  // A read-only lock refuses every change through this check, even before any row is touched.
  if (lock_ == LockType::ReadOnly) rs::Raise(rs::kNotUpdatable);
}

void MemoryRecordset::Close() {
  // Closing twice fails here. After closing, every member that calls CheckOpen reports the closed
  // set.
  CheckOpen();
  open_ = false;
  editing_ = false;
  rows_.clear();
  view_.clear();
  connection_.reset();
}

void MemoryRecordset::RebuildView() {
  view_.clear();
  for (size_t i = 0; i < rows_.size(); ++i) {
    // The filter sees only visible columns through FindColumn, so criteria naming a hidden key
    // column, or any unknown column, fail with kBadArguments. For example, rows 0..4 where only
    // rows 1 and 3 match give view_ = {1, 3}.
    if (!filter_expression_ || filter_expression_->Matches([&](std::string_view name) {
          const int column = FindColumn(name);
          if (column < 0) rs::Raise(rs::kBadArguments);
          return rows_[i].Value(static_cast<size_t>(column));
        })) {
      view_.push_back(i);
    }
  }
  // Any rebuild moves the cursor back to the first visible row, or to EOF when nothing matches.
  position_ = 0;
}

bool MemoryRecordset::IsBOF() const {
  CheckOpen();
  // On an empty view, BOF and EOF are both true.
  return view_.empty() || position_ < 0;
}

bool MemoryRecordset::IsEOF() const {
  CheckOpen();
  return view_.empty() || position_ >= static_cast<long>(view_.size());
}

void MemoryRecordset::FinishEdit() {
  // In batch-optimistic mode Update writes nothing, so moving only ends the edit and leaves the
  // row marked for UpdateBatch.
  if (editing_) Update();
}

void MemoryRecordset::MoveFirst() {
  CheckOpen();
  FinishEdit();
  position_ = 0;
}

void MemoryRecordset::MoveLast() {
  CheckOpen();
  FinishEdit();
  position_ = static_cast<long>(view_.size()) - 1;
  // On an empty view, size - 1 would be -1 (BOF). Setting it to 0 keeps it equal to view_.size(),
  // which is the EOF position.
  if (view_.empty()) position_ = 0;
}

void MemoryRecordset::MoveNext() {
  // The check runs before FinishEdit, so a refused move saves nothing. From the last row the
  // cursor goes to view_.size(), which is EOF.
  if (IsEOF()) rs::Raise(rs::kNoCurrentRecord);
  FinishEdit();
  ++position_;
}

void MemoryRecordset::MovePrevious() {
  // From the first row the cursor goes to -1, which is BOF.
  if (IsBOF()) rs::Raise(rs::kNoCurrentRecord);
  FinishEdit();
  --position_;
}

int32_t MemoryRecordset::RecordCount() const {
  CheckOpen();
  return static_cast<int32_t>(view_.size());
}

int32_t MemoryRecordset::FieldCount() const {
  CheckOpen();
  // Hidden key columns are not counted. For example, 5 columns with 2 hidden give 3.
  return static_cast<int32_t>(columns_.size() - hidden_count_);
}

size_t MemoryRecordset::VisibleColumn(int32_t index) const {
  CheckOpen();
  if (index < 0 || index >= FieldCount()) rs::Raise(rs::kItemNotFound);
  // Maps a visible index to its column index: with 2 hidden keys, index 0 is columns_[2].
  return hidden_count_ + static_cast<size_t>(index);
}

std::string MemoryRecordset::FieldName(int32_t index) const {
  return columns_[VisibleColumn(index)].name;
}

// Column names are kept in upper case; comparing without case in place
// spares an upper-cased copy of the name on every field read (names of
// another length are passed over at once).
int MemoryRecordset::FindColumn(std::string_view name) const {
  // Starting past the hidden run keeps key columns out of reach by name.
  for (size_t i = hidden_count_; i < columns_.size(); ++i) {
    if (EqualsNoCase(columns_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

const RecordsetRow& MemoryRecordset::CurrentRow() const {
  if (IsBOF() || IsEOF()) rs::Raise(rs::kNoCurrentRecord);
  // position_ indexes the filtered view, and view_ gives the index into rows_.
  return rows_[view_[position_]];
}

RecordsetRow& MemoryRecordset::CurrentRow() {
  if (IsBOF() || IsEOF()) rs::Raise(rs::kNoCurrentRecord);
  return rows_[view_[position_]];
}

Variant MemoryRecordset::Field(std::string_view name) const {
  CheckOpen();
  const int column = FindColumn(name);
  if (column < 0) rs::Raise(rs::kItemNotFound);
  return CurrentRow().Value(static_cast<size_t>(column));
}

Variant MemoryRecordset::Field(int32_t index) const {
  const size_t column = VisibleColumn(index);
  return CurrentRow().Value(column);
}

std::vector<Variant> MemoryRecordset::TakeValues() {
  CheckOpen();
  RecordsetRow& row = CurrentRow();
  const auto visible = row.values.begin() + static_cast<std::ptrdiff_t>(hidden_count_);
  // A writable set keeps its values for later edits and writes, so it gets a copy of the visible
  // part. For example, values {key, a, b} with one hidden column give {a, b}.
  if (lock_ != LockType::ReadOnly) return std::vector<Variant>(visible, row.values.end());
  // The row's own storage when every column is visible: one allocation
  // less per row of a listing.
  if (hidden_count_ == 0) return std::exchange(row.values, {});
  std::vector<Variant> values(std::make_move_iterator(visible),
                              std::make_move_iterator(row.values.end()));
  // Values moved out of a read-only row are reset to empty Variants, so the row holds defined
  // empty values afterwards.
  for (auto value = visible; value != row.values.end(); ++value) *value = Variant();
  return values;
}

void MemoryRecordset::BeginEdit(bool new_row) {
  // A second field change in the same edit keeps the first snapshot, so CancelUpdate restores the
  // row as it was before the whole edit.
  if (editing_) return;
  snapshot_.row = view_[position_];
  snapshot_.new_row = new_row;
  snapshot_.before = rows_[snapshot_.row];
  editing_ = true;
}

void MemoryRecordset::SetField(std::string_view name, const Variant& value) {
  CheckUpdatable();
  const int column = FindColumn(name);
  if (column < 0) rs::Raise(rs::kItemNotFound);
  RecordsetRow& row = CurrentRow();
  // Converted now, as the field's type demands, so that a value the column
  // cannot take fails here and not half-way through a batch.
  Variant stored = CoerceForColumn(value, columns_[column].kind, columns_[column].name);
  // The value is converted before the edit begins, so a value the column rejects leaves no edit
  // open and the row untouched.
  BeginEdit(false);
  row.values[column] = std::move(stored);
  // The change record is sized on the first change when the row has none yet.
  if (row.changed.empty()) row.changed.assign(columns_.size(), false);
  row.changed[column] = true;
  // New rows stay New and Modified rows stay Modified, so only an unchanged row moves to Modified.
  if (row.state == RowState::Unchanged) row.state = RowState::Modified;
}

void MemoryRecordset::AddNew() {
  CheckUpdatable();
  FinishEdit();
  RecordsetRow row;
  row.values.assign(columns_.size(), Variant::Null());
  row.original = row.values;
  row.changed.assign(columns_.size(), false);
  row.state = RowState::New;
  rows_.push_back(std::move(row));
  // The new row joins the end of the view without being tested against the filter, and the cursor
  // moves onto it.
  view_.push_back(rows_.size() - 1);
  position_ = static_cast<long>(view_.size()) - 1;
  // A new_row snapshot makes CancelUpdate remove the row instead of restoring it.
  BeginEdit(true);
}

void MemoryRecordset::Update() {
  CheckUpdatable();
  if (!editing_) return;
  // Outside batch mode only the edited row is written. editing_ is cleared only after WriteRows
  // returns.
  if (lock_ != LockType::BatchOptimistic) WriteRows({snapshot_.row});
  editing_ = false;
}

void MemoryRecordset::CancelUpdate() {
  CheckOpen();
  if (!editing_) return;
  editing_ = false;
  if (snapshot_.new_row) {
    // An added row is dropped from rows_ and from the view. Otherwise the saved copy restores the
    // values, the change flags and the state.
    RemoveRow(snapshot_.row);
  } else {
    rows_[snapshot_.row] = snapshot_.before;
  }
}

void MemoryRecordset::CancelBatch() {
  CheckOpen();
  editing_ = false;
  // Walking backwards means erasing row i never shifts a row still to be visited.
  for (size_t i = rows_.size(); i-- > 0;) {
    RecordsetRow& row = rows_[i];
    if (row.state == RowState::New) {
      rows_.erase(rows_.begin() + static_cast<long>(i));
    } else if (row.state == RowState::Modified) {
      row.values = row.original;
      row.changed.assign(columns_.size(), false);
      row.state = RowState::Unchanged;
    }
  }
  // The rebuild drops the erased rows from the view and puts the cursor on the first row.
  RebuildView();
}

void MemoryRecordset::UpdateBatch() {
  CheckUpdatable();
  editing_ = false;
  std::vector<size_t> pending;
  // Every row in rows_ is gathered, including rows the filter hides. For example, changes to rows
  // 2 and 5 give pending = {2, 5}.
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].state != RowState::Unchanged) pending.push_back(i);
  }
  if (!pending.empty()) WriteRows(pending);
}

void MemoryRecordset::RemoveRow(size_t row) {
  const long position = position_;
  rows_.erase(rows_.begin() + static_cast<long>(row));
  // RebuildView resets the cursor, so the old position is restored afterwards, clamped to the new
  // view. For example, removing the last of 3 rows from position 2 leaves position 2, which is
  // EOF.
  RebuildView();
  position_ = std::min<long>(position, static_cast<long>(view_.size()));
}

void MemoryRecordset::Detach() {
  CheckOpen();
  // The rows stay in memory, and attached() reports false until Attach.
  connection_.reset();
}

void MemoryRecordset::Attach(const ConnectionPtr& connection) {
  CheckOpen();
  auto db = std::dynamic_pointer_cast<DbConnection>(connection);
  // Only a DbConnection can take the set. Any other connection kind fails with kBadArguments.
  if (!db) rs::Raise(rs::kBadArguments);
  connection_ = std::move(db);
}

void MemoryRecordset::SetFilter(std::string_view criteria) {
  CheckOpen();
  FinishEdit();
  std::unique_ptr<FilterExpression> expression;
  bool blank = true;
  // Text of only spaces and tabs, or empty text, clears the filter.
  for (char c : criteria) blank = blank && (c == ' ' || c == '\t');
  // Parsing into a local first means a failed parse leaves the old filter and view in place.
  if (!blank) expression = ParseFilter(criteria);
  filter_expression_ = std::move(expression);
  filter_ = blank ? std::string() : std::string(criteria);
  RebuildView();
}

SafeArray MemoryRecordset::GetRows() {
  CheckOpen();
  FinishEdit();
  // When there is no current row, the result is an empty array.
  if (IsBOF() || IsEOF()) return SafeArray();
  const int32_t fields = FieldCount();
  const long first = position_;
  const long count = static_cast<long>(view_.size()) - first;
  // Fields form the first dimension and rows the second. For example, 3 fields from position 1 of
  // 5 rows give 0..2 by 0..3.
  SafeArray rows(0, fields - 1, 0, static_cast<int32_t>(count) - 1);
  for (long r = 0; r < count; ++r) {
    const RecordsetRow& row = rows_[view_[first + r]];
    for (int32_t f = 0; f < fields; ++f) {
      rows.At(f, static_cast<int32_t>(r)) = row.Value(hidden_count_ + static_cast<size_t>(f));
    }
  }
  // The cursor ends at EOF because every remaining row has been read.
  position_ = static_cast<long>(view_.size());
  return rows;
}

}  // namespace talvo::db
