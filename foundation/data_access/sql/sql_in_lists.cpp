// An empty IN list.  SQL Server rejects "IN ()" as a syntax error; SQLite
// accepts it and matches nothing, which would turn a caller's lost list of
// identifiers into a silent no-op (an UPDATE or DELETE that touches no row
// and reports success).  Both engines therefore refuse it, as SQL Server does.
#include "foundation/data_access/sql/sql_rewrites.h"
#include "foundation/errors/failure.h"

namespace talvo::db::sql {

void RejectEmptyInLists(const TokenList& tokens) {
  for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (tokens.IsWord(i, "IN") && tokens.IsSymbol(i + 1, '(') && tokens[i + 1].match == i + 2) {
      throw Failure(kDatabaseStatementError, "Talvo.Database",
                    "Incorrect syntax near ')': an IN list must not be empty");
    }
  }
}

}  // namespace talvo::db::sql
