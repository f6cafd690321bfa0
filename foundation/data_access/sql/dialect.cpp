// AdaptSql: the SQL Server text of the components, made runnable on SQLite
// and PostgreSQL.  The rules themselves live in sql_rewrite_*.cpp and
// sql_in_lists.cpp; this file decides whether they need to run at all.
#include "foundation/data_access/sql/dialect.h"

#include <array>

#include "foundation/data_access/sql/sql_edits.h"
#include "foundation/data_access/sql/sql_rewrites.h"
#include "foundation/data_access/sql/sql_tokenizer.h"
#include "foundation/errors/failure.h"
#include "foundation/values/text.h"

namespace talvo::db {
namespace {

[[noreturn]] void FailCommandTextNotSet() {
  throw Failure(kCommandTextNotSet, "Talvo.Database",
                "Command text was not set for the command object");
}

// "(" followed by nothing but blanks and ")": a candidate empty list.
bool OpensEmptyParentheses(std::string_view sql, std::size_t at) {
  std::size_t i = at + 1;
  while (i < sql.size() && sql::IsSqlBlank(sql[i])) ++i;
  return i < sql.size() && sql[i] == ')';
}

// One pass over the raw text looking for anything a rule could act on
// (the SQLite decimal rule has a scan of its own, MayHoldDecimalNumber).
// Every other rule needs one of these substrings (a comment needs a real parse,
// as it can hide or split the others), so a text without any of them is
// returned as it is.  The test is loose: a hit only means "tokenize".
bool MayNeedAdaptation(std::string_view sql, Engine engine) {
  static constexpr std::array<std::string_view, 3> kAlways{"TOP", "INSERT", "ISOLATION"};
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = UpperChar(sql[i]);
    if (c == '(' && OpensEmptyParentheses(sql, i)) return true;
    if ((c == '-' || c == '/') && i + 1 < sql.size() && sql[i + 1] == (c == '-' ? '-' : '*')) {
      return true;
    }
    for (std::string_view word : kAlways) {
      if (c == word[0] && StartsWithNoCase(sql, i, word)) return true;
    }
    if (engine == Engine::PostgreSQL && c == 'O' && StartsWithNoCase(sql, i, "ORDER")) return true;
  }
  return false;
}

}  // namespace

std::string AdaptSql(std::string_view sql, Engine engine) {
  if (sql::HoldsNoStatement(sql)) FailCommandTextNotSet();
  const bool decimals = engine == Engine::SQLite && sql::MayHoldDecimalNumber(sql);
  if (!decimals && !MayNeedAdaptation(sql, engine)) return std::string(sql);

  const sql::TokenList tokens(sql);
  if (tokens.empty()) FailCommandTextNotSet();  // comments only: nothing to run
  sql::RejectEmptyInLists(tokens);

  sql::EditList edits;
  sql::AdaptIsolationLevel(tokens, engine, edits);
  sql::AddInsertInto(tokens, edits);
  sql::DropInsertSelectParentheses(tokens, edits);
  sql::MoveTopToLimit(tokens, edits);
  if (engine == Engine::PostgreSQL) sql::SortNullsLowest(tokens, edits);
  if (decimals) sql::MakeDecimalsExact(tokens, edits);
  return sql::ApplyEdits(sql, std::move(edits));
}

}  // namespace talvo::db
