// Caller-supplied column names and identifier lists that are written into
// SQL text.  Only plain column names (letters, digits and underscores,
// optionally qualified by one table name or alias) and whole numbers may
// pass, so that a page cannot smuggle SQL through an argument.
#pragma once

#include <string>
#include <string_view>

#include "foundation/errors/failure.h"
#include "foundation/values/variant.h"

namespace talvo::db {

// Failure number for an argument that may not enter SQL text.
constexpr int32_t kUnsafeSqlArgument = err::kInvalidProcedureCall;

bool IsColumnName(std::string_view text);

// The name, trimmed of blanks; fails for anything that is not a column name.
std::string CheckedColumnName(const Variant& name);

// The elements of an array of column names, checked and joined with
// `separator`.  Fails with a type mismatch when `names` is no array.
std::string JoinColumnNames(const Variant& names, std::string_view separator = ",");

// The elements of an array of whole numbers, in decimal, joined with
// `separator`.  Text elements must read as whole numbers.
std::string JoinWholeNumbers(const Variant& numbers, std::string_view separator = ",");

}  // namespace talvo::db
