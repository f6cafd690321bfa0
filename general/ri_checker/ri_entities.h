// The master entities the contract module refers to: the key that names a
// record, how its value is written into SQL, and the statements that find
// a reference, in the order they are asked.
#pragma once

#include <string>
#include <vector>

#include "foundation/values/variant.h"

namespace talvo::general {

enum class KeyRendering {
  Number,        // a 32-bit integer (SqlLong)
  Text,          // the value's text (SqlString)
  NumberAsText,  // a 32-bit integer written as decimal text, then SqlString: 007 is '7'
};

struct ReferringColumns {
  const char* table;
  std::vector<const char*> columns;  // a reference in any of them counts
};

struct RIEntity {
  const char* origin;  // upper case
  const char* key;     // upper case
  KeyRendering rendering;
  std::vector<ReferringColumns> references;
};

// The entity of `upper_origin`; null for an entity the module does not
// refer to.
const RIEntity* FindRIEntity(const std::string& upper_origin);

// The literal of a key value as the entity renders it.  Fails for a NULL
// value and, for numbers, for anything but a whole number in the 32-bit
// range.
std::string RenderKey(const RIEntity& entity, const Variant& key_value);

// "SELECT TOP 1 <columns> FROM <table> WHERE <col>=k OR <col>=k".
std::string ReferenceStatement(const ReferringColumns& reference, const std::string& key);

}  // namespace talvo::general
