#include "foundation/data_access/sql/statement_kind.h"

#include "foundation/data_access/sql/sql_tokenizer.h"

namespace talvo::db::sql {

bool IsPlainRead(std::string_view sql) {
  const TokenList tokens(sql);
  std::size_t first = 0;
  while (tokens.IsSymbol(first, '(')) ++first;  // "(SELECT ...) UNION (SELECT ...)"
  if (!tokens.IsWord(first, "SELECT")) return false;
  for (std::size_t i = first + 1; i < tokens.size(); ++i) {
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
  const TokenList tokens(sql);
  if (tokens.IsWord(0, "COMMIT") || tokens.IsWord(0, "END")) return true;
  if (tokens.IsWord(0, "ROLLBACK") || tokens.IsWord(0, "ABORT")) {
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      if (tokens.IsWord(i, "TO")) return false;
    }
    return true;
  }
  return false;
}

}  // namespace talvo::db::sql
