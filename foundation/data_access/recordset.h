// A record set: the rows of a query, with the cursor operations the
// components use.
//
// Rows are read into memory when the set is opened (a client-side cursor),
// which makes every cursor kind behave alike: forward-only sets may still be
// counted; static sets support AddNew / field changes / Update (written at
// once) and, opened with LockType::BatchOptimistic, UpdateBatch (every
// pending change written in one go).  A set can be detached from its
// connection, changed offline and attached to another connection for
// UpdateBatch.
//
// Values come back as the Variant kinds the system works with: whole
// numbers as 32-bit integers (16-bit for SMALLINT flags are still read as
// 32-bit integers), REAL/DOUBLE as doubles, dates as dates, NULL as null,
// text as text.  Column names are reported in upper case.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/data_access/connection.h"
#include "foundation/values/object.h"
#include "foundation/values/safe_array.h"

namespace talvo::db {

class Recordset : public Object {
 public:
  std::string ClassName() const override { return "TalvoData.Recordset"; }
  // By name (for sets passed as Variants): Fields / Collect / Item (name or
  // index; a second argument sets the field), EOF, BOF, RecordCount,
  // FieldCount, FieldName, MoveFirst / MoveNext / MovePrevious / MoveLast,
  // AddNew, Update (optionally field and value), UpdateBatch, CancelUpdate,
  // CancelBatch, Filter (read, or set with one argument), GetRows, State,
  // LockType, EditPending, ActiveConnection (a connection attaches, Nothing
  // or Empty detaches), Detach, Close.
  const MethodTable& Methods() const override;

  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;

  // Before the first row / after the last row.  (Not named BOF/EOF: EOF is a
  // macro of the C library.  Calls by name still use "BOF" and "EOF".)
  virtual bool IsBOF() const = 0;
  virtual bool IsEOF() const = 0;
  virtual void MoveFirst() = 0;
  virtual void MoveNext() = 0;
  virtual void MovePrevious() = 0;
  virtual void MoveLast() = 0;
  virtual int32_t RecordCount() const = 0;  // rows visible through the filter

  virtual int32_t FieldCount() const = 0;
  virtual std::string FieldName(int32_t index) const = 0;
  // Fails with "Item cannot be found in the collection" for an unknown name.
  virtual Variant Field(std::string_view name) const = 0;
  virtual Variant Field(int32_t index) const = 0;
  // The current row's values (field 0 first), moved out of a read-only set
  // (its fields read Empty afterwards) and copied from any other: for
  // readers that hand each value on once and never read the row again.
  virtual std::vector<Variant> TakeValues() = 0;
  virtual void SetField(std::string_view name, const Variant& value) = 0;

  virtual void AddNew() = 0;
  virtual void Update() = 0;       // writes the current row's pending change
  virtual void UpdateBatch() = 0;  // writes every pending change
  virtual void CancelUpdate() = 0;
  virtual void CancelBatch() = 0;
  virtual bool EditPending() const = 0;
  virtual LockType lock_type() const = 0;
  virtual CursorType cursor_type() const = 0;

  virtual void Detach() = 0;
  virtual void Attach(const ConnectionPtr& connection) = 0;
  virtual bool attached() const = 0;

  // Restricts the visible rows by a criteria expression ("COL = 'x' AND
  // (A = 1 OR B = NULL)", LIKE with * or %); an empty text clears it.
  // The cursor goes to the first visible row.
  virtual void SetFilter(std::string_view criteria) = 0;
  virtual const std::string& filter() const = 0;

  // The visible rows from the current one to the last as a two-dimensional
  // array indexed (field, row), both from 0; the cursor ends after the last
  // row.  An empty array when there is no current row.
  virtual SafeArray GetRows() = 0;
};

// Failure numbers of record sets (source "TalvoData.Recordset"), the ones
// the suite's pages already test for:
//   -2146825023 "Item cannot be found in the collection corresponding to the
//               requested name or ordinal."   (unknown field)
//   -2146825267 "Either BOF or EOF is True, ..."   (no current row)
//   -2146825287 "Arguments are of the wrong type, ..."   (bad filter text)
//   -2146825037 "Current Recordset does not support updating. ..."
//               (a change to a read-only set)
//   -2146825069 "Operation is not allowed in this context."
//               (writing a detached set)
//   -2146824584 "Operation is not allowed when the object is closed."
//
// Writing back: AddNew/SetField/Update write the row at once (a set opened
// with LockType::Optimistic or Pessimistic) or keep it pending until
// UpdateBatch (LockType::BatchOptimistic), which writes every pending row
// in one database transaction: all or none.  Rows are written to the table
// after the query's FROM and found again by that table's key (read with
// every row even when the query did not select it), or by every column read
// for a table the schema does not describe.  An inserted row reads back
// what the database stored, the identity value among it.  A row no longer
// found fails with kRowCannotBeLocated.

}  // namespace talvo::db
