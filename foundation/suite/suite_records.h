// How the substitutes of the sibling products keep their records: one row
// per key, replaced as a whole by the loaders, in the caller's transaction.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "foundation/values/dictionary.h"

namespace talvo::suite {

// Deletes the row of `table` with the key columns of `key` and inserts one
// with `key` and `values` (blank values become NULL).
void ReplaceRecord(const std::string& table, const Dictionary& key, const Dictionary& values);

// A dictionary of column -> value, in the order given.
DictionaryPtr Columns(std::initializer_list<std::pair<const char*, Variant>> entries);

// A key text that must not be blank; fails naming `what` otherwise.
std::string RequiredCode(const std::string& text, const char* source, const char* what);

}  // namespace talvo::suite
