// A record set: the rows of a query, with the cursor operations the Parts use.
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

namespace talvo::db {

class Recordset : public Object {
 public:
  std::string ClassName() const override { return "ADODB.Recordset"; }
  Variant Invoke(std::string_view name, VariantList& args) override;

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
  virtual void SetField(std::string_view name, const Variant& value) = 0;

  virtual void AddNew() = 0;
  virtual void Update() = 0;       // writes the current row's pending change
  virtual void UpdateBatch() = 0;  // writes every pending change
  virtual void CancelUpdate() = 0;
  virtual void CancelBatch() = 0;
  virtual bool EditPending() const = 0;
  virtual LockType lock_type() const = 0;

  virtual void Detach() = 0;
  virtual void Attach(const ConnectionPtr& connection) = 0;

  // Restricts the visible rows by a criteria expression ("COL = 'x' AND
  // (A = 1 OR B = NULL)", LIKE with * or %); an empty text clears it.
  virtual void SetFilter(std::string_view criteria) = 0;
};

}  // namespace talvo::db
