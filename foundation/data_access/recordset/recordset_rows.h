// The in-memory content of a record set: its columns, its rows with the
// values read and the changes pending, and the table they are written to.
#pragma once

#include <string>
#include <vector>

#include "foundation/data_access/value_kind.h"
#include "foundation/values/variant.h"

namespace talvo::db {

struct RecordsetColumn {
  std::string name;  // upper case, as callers name it
  ValueKind kind = ValueKind::Other;
  // A key column read only to find the row again when writing it back; not
  // one of the fields callers see.  `source` is the table column it reads.
  bool hidden = false;
  std::string source;
};

enum class RowState { Unchanged, Modified, New };

struct RecordsetRow {
  // Empty once TakeValues moved them out of a read-only set: every column
  // then reads Empty (see Value).
  std::vector<Variant> values;
  std::vector<Variant> original;  // as read (or last written); empty when read-only
  std::vector<bool> changed;      // columns set since then
  RowState state = RowState::Unchanged;

  const Variant& Value(size_t column) const {
    static const Variant kTaken;
    return column < values.size() ? values[column] : kTaken;
  }
};

// Where and how changed rows are written back.
struct WriteTarget {
  std::string table;  // empty: the set cannot be written
  // Columns whose original values find a row: the table's key (read as
  // hidden columns when the query did not select it), or, for a table of
  // unknown key, every column read.
  std::vector<size_t> locator;
};

}  // namespace talvo::db
