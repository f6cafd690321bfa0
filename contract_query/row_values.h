// Reading record-set rows into the result shapes of the query component.
#pragma once

#include <string>

#include "foundation/data_access/recordset.h"
#include "foundation/values/dictionary.h"

namespace talvo::contract_query {

// NULL becomes the empty text; every other value is kept.
Variant NullToEmpty(Variant value);

// One entry per column of the current row (column name -> value, NULL ->
// empty text); an empty dictionary when the set has no row.
DictionaryPtr FirstRowDictionary(db::Recordset& rows);

// The column a caller named (possibly qualified "T.COL") as the record set
// reports it: the unqualified part, upper case.
std::string ResultColumn(const std::string& requested);

}  // namespace talvo::contract_query
