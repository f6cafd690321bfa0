// Comparisons and conversions of column values as the line writers need
// them: values arrive from callers in any kind (text from a page, numbers
// from JSON) and from the database as stored.
#pragma once

#include <string>
#include <string_view>

#include "foundation/data_access/connection.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/variant.h"

namespace talvo::contract_mts {

// Whether a stored or given value differs from another: NULL equals only
// NULL (a value replacing a NULL is a change), numbers compare by value
// whatever their kind (the text "5" equals 5.0), other values by text.
bool Differs(const Variant& a, const Variant& b);

// Whether a 1/0 flag column (or a boolean) is set; NULL and Empty are not.
bool IsSet(const Variant& flag);

// A stored amount input for the line amount: NULL reads as 0 (nothing
// stored, nothing to add or take away).
double StoredNumber(const Variant& value);

// The connection a caller passes as an object argument; "Object required"
// for anything else.
db::ConnectionPtr ConnectionArgument(const Variant& argument);

// A connection as a Variant, for calls by name that take one by reference.
Variant ConnectionVariant(const db::ConnectionPtr& connection);

}  // namespace talvo::contract_mts
