// Values taken out of a statement's text as parameters, so that statements
// differing only in their values share one prepared form on the engine.
//
// The system's SQL carries its values as literals (sql_literals.h).  A
// literal is taken out only where a bound value means exactly what the
// literal meant:
//   - a text literal or a whole number that fits 32 bits,
//   - compared with something that is not itself a literal
//     ("X = 5", "X <> 'A'", "X <= 5", "X LIKE 'A%'"), in a list of
//     literals after IN ("X IN (1, 2)"), or as the text of a date
//     (TALVO_DATE('2026-03-15 00:00:00')),
//   - in a plain read (statement_kind.h).
// Never a number in ORDER BY / GROUP BY (a column position), LIMIT, a type
// ("DECIMAL(18, 2)"), nor a decimal (the exact forms of the dialect stay).
// Neither a literal nor a bound value has an affinity on SQLite, so its
// comparisons convert alike, and the column's collation (NOCASE) applies to
// both.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/data_access/connection.h"
#include "foundation/data_access/sql/sql_tokenizer.h"
#include "foundation/values/variant.h"

namespace talvo::db::sql {

struct BoundStatement {
  std::string text;             // the engine's placeholder for each value taken out
  std::vector<Variant> values;  // in order: text or 32-bit integers
};

// Nothing when the statement is no plain read or has no literal to take
// out.  Placeholders are "?" on SQLite, "$1", "$2", ... on PostgreSQL.
std::optional<BoundStatement> BindLiterals(std::string_view sql, Engine engine);
// The value a literal token stands for when bound: a text literal's text
// ('it''s' -> it's) or a whole number that fits 32 bits; nothing for any
// other literal (a decimal, a larger number, an unterminated text).
std::optional<Variant> BindableValue(TokenKind kind, std::string_view text);
// Whether BindableValue gives a value, told without making it.
bool IsBindableLiteral(TokenKind kind, std::string_view text);

// The same over the statement's tokens, when the caller has them already.
std::optional<BoundStatement> BindLiterals(const TokenList& tokens, Engine engine);

}  // namespace talvo::db::sql
