// AdaptSql: the SQL Server text of the components, made runnable on SQLite
// and PostgreSQL.  The rules themselves live in sql_rewrite_*.cpp and
// sql_in_lists.cpp; this file decides whether they need to run at all.
#include "foundation/data_access/dialect.h"

#include <array>

#include "foundation/data_access/sql_edits.h"
#include "foundation/data_access/sql_rewrites.h"
#include "foundation/data_access/sql_tokenizer.h"
#include "foundation/errors/failure.h"

namespace talvo::db {
namespace {

[[noreturn]] void FailCommandTextNotSet() {
  throw Failure(kCommandTextNotSet, "Talvo.Database",
                "Command text was not set for the command object");
}

bool IsBlankChar(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsBlankText(std::string_view sql) {
  for (char c : sql) {
    if (!IsBlankChar(c)) return false;
  }
  return true;
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view upper) {
  if (text.size() - at < upper.size()) return false;
  for (std::size_t k = 0; k < upper.size(); ++k) {
    if (Upper(text[at + k]) != upper[k]) return false;
  }
  return true;
}

// "(" followed by nothing but blanks and ")": a candidate empty list.
bool OpensEmptyParentheses(std::string_view sql, std::size_t at) {
  std::size_t i = at + 1;
  while (i < sql.size() && IsBlankChar(sql[i])) ++i;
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
    const char c = Upper(sql[i]);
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
  if (IsBlankText(sql)) FailCommandTextNotSet();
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
