/*
 * Applies the rules' collected edits to an SQL text in one pass, copying every untouched byte as
 * it is.
 */
#include "foundation/data_access/sql/sql_edits.h"

#include <algorithm>

namespace talvo::db::sql {

std::string ApplyEdits(std::string_view sql, EditList edits) {
  if (edits.empty()) return std::string(sql);
  // The stable sort orders edits by start, then by rank; equal edits keep the order the rules
  // added them.
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    return a.begin != b.begin ? a.begin < b.begin : a.rank < b.rank;
  });
  std::string out;
  out.reserve(sql.size() + 16 * edits.size());
  std::size_t copied = 0;  // bytes of `sql` already copied or replaced
  for (const Edit& edit : edits) {
    // An edit that starts inside a range already replaced is moved to just after it, so no byte is
    // copied twice.
    const std::size_t begin = std::max(edit.begin, copied);
    out.append(sql.substr(copied, begin - copied));
    out.append(edit.text);
    copied = std::max(begin, edit.end);
  }
  out.append(sql.substr(copied));
  return out;
}

}  // namespace talvo::db::sql
