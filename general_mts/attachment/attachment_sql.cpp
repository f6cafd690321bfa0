/*
 * Builds pieces of the attachment SQL and helpers for its arguments: a LINEID filter, a column
 * name accepted only from a fixed list of ATTACHMENT's columns, a line number and an element list
 * read from variants, and two error numbers offset from the error base.
 */
#include "general_mts/attachment/attachment_sql.h"

#include <array>

#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/error_handler.h"
#include "foundation/errors/failure.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::general_mts {

std::string LineCondition(int32_t line_id) {
  // A line below 1, such as the 0 that LineOf gives for Null, matches rows without a line;
  // LineCondition(7) instead gives " AND LINEID=" followed by the literal SqlLong renders.
  if (line_id < 1) return " AND LINEID IS NULL ";
  return " AND LINEID=" + db::SqlLong(line_id);
}

std::string AttachmentColumn(const std::string& name) {
  static const std::array<const char*, 8> columns{
      "ATTACHMENTID", "OBJECTTYPE",         "HEADERID", "LINEID",
      "FILENAME",     "ATTACHMENTTYPECODE", "INTERNAL", "CREATEDON"};
  // Matching ignores case and outer spaces, so " filename " finds "FILENAME"; the list's own
  // literal is returned, never the caller's text.
  const std::string wanted = UpperCase(TrimSpaces(name));
  for (const char* column : columns) {
    if (wanted == column) return column;
  }
  // Any other name fails with kInvalidProcedureCall, quoting the name as given.
  Raise(err::kInvalidProcedureCall,
        "Invalid procedure call or argument: ATTACHMENT has no column '" + name + "'");
}

int32_t LineOf(const Variant& value) {
  if (value.IsNull() || value.IsEmpty() || value.IsMissing()) return 0;
  return value.ToLong();
}

SafeArray ElementsOf(const Variant& value) {
  if (value.IsArray()) return value.AsArray();
  if (value.IsMissing() || value.IsEmpty() || value.IsNull()) return SafeArray();
  // A scalar becomes a one-element array, while Missing, Empty and Null give an empty array rather
  // than one empty element.
  return SafeArray::FromList({value});
}

int32_t AlreadyLinkedError() {
  return GetErrorBaseNumber() + 103;
}

int32_t MissingDocumentError() {
  return GetErrorBaseNumber() + 1024;
}

}  // namespace talvo::general_mts
