// SQL pieces of the attachment operations.  Caller-given column names,
// type codes and identifiers never reach the text raw: columns are checked
// against ATTACHMENT's own, values are rendered as literals.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/variant.h"

namespace talvo::general_mts {

// " AND LINEID IS NULL " for a line below 1, else " AND LINEID=<line>".
std::string LineCondition(int32_t line_id);
// The column's name as ATTACHMENT spells it; fails for any other text.
std::string AttachmentColumn(const std::string& name);
// 0 when the value is Null or Empty, else the value as a whole number.
int32_t LineOf(const Variant& value);
// The elements of an array argument, or the single value as one element.
SafeArray ElementsOf(const Variant& value);

// Error numbers of the attachment operations.
int32_t AlreadyLinkedError();    // base + 103
int32_t MissingDocumentError();  // base + 1024

}  // namespace talvo::general_mts
