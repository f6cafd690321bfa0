// What the data layer needs to know about the tables it writes: keys,
// identities, column kinds and the defaults that stand in for NULL.
//
// The schema (a layer above) describes the tables and registers itself
// here at start-up; the data layer only asks.  Without a registered
// catalogue every answer is "nothing known": record sets then find rows by
// every column, and values are written as given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/data_access/value_kind.h"
#include "foundation/values/variant.h"

namespace talvo::db {

class TableCatalogue {
 public:
  virtual ~TableCatalogue() = default;
  // Names compare without regard to case; empty answers for an unknown table.
  virtual std::vector<std::string> KeyColumns(std::string_view table) const = 0;
  virtual std::string IdentityColumn(std::string_view table) const = 0;
  // What a NULL written to the column is stored as (a flag's "not set"),
  // nothing when NULL is stored as NULL.
  virtual std::optional<Variant> StoredInsteadOfNull(std::string_view table,
                                                     std::string_view column) const = 0;
  virtual std::optional<ValueKind> ColumnKind(std::string_view table,
                                              std::string_view column) const = 0;
};

// Installs the catalogue (kept for the life of the program).
void RegisterTableCatalogue(const TableCatalogue& catalogue);
// The registered catalogue, or one that knows nothing.
const TableCatalogue& Tables();

}  // namespace talvo::db
