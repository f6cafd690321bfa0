// Edits of an SQL text, collected by the rewrite rules and applied in one
// pass, so that every byte no rule touches is copied unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::db::sql {

// Where several edits start at one offset they apply in rank order: an
// "NULLS ..." after the last ORDER BY item goes before the "LIMIT n" of the
// query, and both go before a parenthesis that is dropped right there.
enum class EditRank { NullOrdering = 0, Limit = 1, Replace = 2 };

struct Edit {
  std::size_t begin;  // first byte replaced (or the insertion point)
  std::size_t end;    // one past the last byte replaced; == begin for an insertion
  std::string text;   // what stands there afterwards
  EditRank rank;
};

using EditList = std::vector<Edit>;

inline void AddInsertion(EditList& edits, std::size_t at, std::string text, EditRank rank) {
  edits.push_back(Edit{at, at, std::move(text), rank});
}
inline void AddReplacement(EditList& edits, std::size_t begin, std::size_t end, std::string text) {
  edits.push_back(Edit{begin, end, std::move(text), EditRank::Replace});
}

// The text with the edits applied.  The rules never produce overlapping
// edits; should one start inside a range already replaced, it is applied
// right after that range rather than duplicating bytes.
std::string ApplyEdits(std::string_view sql, EditList edits);

}  // namespace talvo::db::sql
