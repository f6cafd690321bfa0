// Where NULL sorts.  The components' SQL expects NULL below every value
// (first when ascending, last when descending), as SQLite puts it;
// PostgreSQL puts it above.  Rules such as "the line with a product beats
// the line without one" ("ORDER BY PRODID DESC" under TOP 1) depend on it,
// so on PostgreSQL every ORDER BY item states that placement.
#include <array>
#include <string_view>

#include "foundation/data_access/sql/sql_rewrites.h"

namespace talvo::db::sql {
namespace {

// Words that end an ORDER BY list at its own depth.
constexpr std::array<std::string_view, 11> kListEnds{"LIMIT", "OFFSET", "FETCH",     "FOR",
                                                     "UNION", "EXCEPT", "INTERSECT", "ROWS",
                                                     "RANGE", "GROUPS", "OPTION"};

bool EndsList(const TokenList& tokens, std::size_t i, int depth) {
  if (i >= tokens.size() || tokens.IsStatementEnd(i) || tokens[i].depth < depth) return true;
  if (tokens[i].depth > depth) return false;  // inside an unbalanced "("
  if (tokens.IsSymbol(i, ')')) return true;   // a ")" with no "(" of its own
  for (std::string_view word : kListEnds) {
    if (tokens.IsWord(i, word)) return true;
  }
  return false;
}

// Adds the NULL placement to the item [begin, end) unless it has its own.
void PlaceNulls(const TokenList& tokens, std::size_t begin, std::size_t end, bool has_nulls,
                EditList& edits) {
  if (end <= begin || has_nulls) return;
  const std::size_t last = end - 1;
  AddInsertion(edits, tokens[last].end,
               tokens.IsWord(last, "DESC") ? " NULLS LAST" : " NULLS FIRST",
               EditRank::NullOrdering);
}

// Walks the ORDER BY list starting at token `first`, at parenthesis depth
// `depth`; parenthesised parts of an item are stepped over whole, so each
// token is visited by one list only.
void PlaceNullsInList(const TokenList& tokens, std::size_t first, int depth, EditList& edits) {
  std::size_t item = first;
  bool has_nulls = false;
  std::size_t j = first;
  while (!EndsList(tokens, j, depth)) {
    const bool at_level = tokens[j].depth == depth;
    if (at_level && tokens.IsSymbol(j, ',')) {
      PlaceNulls(tokens, item, j, has_nulls, edits);
      item = j + 1;
      has_nulls = false;
    } else if (at_level && tokens.IsWord(j, "NULLS")) {
      has_nulls = true;
    } else if (tokens.IsSymbol(j, '(') && tokens[j].match != kNoToken) {
      j = tokens[j].match;
    }
    ++j;
  }
  PlaceNulls(tokens, item, j, has_nulls, edits);
}

}  // namespace

void SortNullsLowest(const TokenList& tokens, EditList& edits) {
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens.IsWord(i, "ORDER") && tokens.IsWord(i + 1, "BY")) {
      PlaceNullsInList(tokens, i + 2, tokens[i].depth, edits);
    }
  }
}

}  // namespace talvo::db::sql
