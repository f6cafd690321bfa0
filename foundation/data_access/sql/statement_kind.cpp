/*
 * Classifies a statement by its words alone: a plain SELECT read, or a whole-transaction end.
 * FirstWord settles most cases cheaply, and only texts that could be reads, or ROLLBACK/ABORT, are
 * tokenized in full.
 */
#include "foundation/data_access/sql/statement_kind.h"

#include "foundation/data_access/sql/sql_tokenizer.h"
#include "foundation/values/text.h"

namespace talvo::db::sql {

bool IsPlainRead(std::string_view sql) {
  // A statement that starts with any other word (INSERT, UPDATE, ...) is
  // told from that word alone; "SELECT" and "(" need the whole text.
  const std::string_view first = FirstWord(sql);
  // An empty first word, as for text starting with "(", falls through to the full scan.
  if (!first.empty() && !EqualsNoCase(first, "SELECT")) return false;
  return IsPlainRead(TokenList(sql));
}

bool IsPlainRead(const TokenList& tokens) {
  std::size_t first = 0;
  while (tokens.IsSymbol(first, '(')) ++first;  // "(SELECT ...) UNION (SELECT ...)"
  if (!tokens.IsWord(first, "SELECT")) return false;
  for (std::size_t i = first + 1; i < tokens.size(); ++i) {
    // Any INTO, even in a subquery, counts as a write, and so does any top-level ";", a trailing
    // one included.
    if (tokens.IsWord(i, "INTO") || tokens.IsStatementEnd(i)) return false;
    if (tokens.IsWord(i, "FOR") &&
        (tokens.IsWord(i + 1, "UPDATE") || tokens.IsWord(i + 1, "SHARE") ||
         tokens.IsWord(i + 1, "NO") || tokens.IsWord(i + 1, "KEY"))) {
      return false;
    }
  }
  return true;
}

bool EndsTransaction(std::string_view sql) {
  const std::string_view first = FirstWord(sql);
  if (EqualsNoCase(first, "COMMIT") || EqualsNoCase(first, "END")) return true;
  if (EqualsNoCase(first, "ROLLBACK") || EqualsNoCase(first, "ABORT")) {
    const TokenList tokens(sql);
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      // A TO anywhere after ROLLBACK or ABORT marks a rollback to a savepoint, which leaves the
      // transaction open.
      if (tokens.IsWord(i, "TO")) return false;
    }
    return true;
  }
  return false;
}

}  // namespace talvo::db::sql
