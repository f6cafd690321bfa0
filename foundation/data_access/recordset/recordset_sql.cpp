/*
 * Reads a query's tokens to find the table named after its top-level FROM, and to put extra items
 * at the front of its select list. Both functions give nothing for a text that does not start with
 * SELECT. FindBaseTable skips schema parts and takes a following name as the alias unless that
 * name opens a clause. PrependSelectItems refuses queries whose rows the added items could change.
 */
#include "foundation/data_access/recordset/recordset_sql.h"

#include "foundation/data_access/sql/sql_tokenizer.h"
#include "foundation/values/text.h"

namespace talvo::db {
namespace {

using sql::TokenKind;
using sql::TokenList;

bool IsName(const TokenList& tokens, size_t i) {
  return i < tokens.size() &&
         (tokens[i].kind == TokenKind::Word || tokens[i].kind == TokenKind::QuotedName);
}

// A name as the tables are named: upper case, without quotes or brackets.
std::string NameOf(const TokenList& tokens, size_t i) {
  std::string_view text = tokens.Text(i);
  // A quoted name of at least two bytes loses its first and last byte, its delimiters, before it
  // is put in upper case.
  if (tokens[i].kind == TokenKind::QuotedName && text.size() >= 2) {
    text = text.substr(1, text.size() - 2);
  }
  return UpperCase(text);
}

bool IsClauseWord(const TokenList& tokens, size_t i) {
  static const char* kWords[] = {"WHERE", "INNER", "LEFT",  "RIGHT",  "FULL",     "OUTER",
                                 "JOIN",  "CROSS", "ORDER", "GROUP",  "HAVING",   "UNION",
                                 "ON",    "LIMIT", "WITH",  "EXCEPT", "INTERSECT"};
  for (const char* keyword : kWords) {
    if (tokens.IsWord(i, keyword)) return true;
  }
  return false;
}

}  // namespace

std::optional<BaseTable> FindBaseTable(std::string_view sql) {
  const TokenList tokens(sql);
  if (!tokens.IsWord(0, "SELECT")) return std::nullopt;
  size_t i = 1;
  while (i < tokens.size() && !(tokens[i].depth == 0 && tokens.IsWord(i, "FROM"))) ++i;
  // The increment steps past FROM; with no top-level FROM, i passes the end and IsName fails, as
  // it does when a parenthesis follows FROM.
  if (!IsName(tokens, ++i)) return std::nullopt;
  // schema.table or [schema].[table]: the last part names the table.
  size_t last = i;
  while (tokens.IsSymbol(last + 1, '.') && IsName(tokens, last + 2)) last += 2;
  // The qualifier defaults to the last part as written, so "dbo.[Alert]" gives the name ALERT and
  // the qualifier [Alert].
  BaseTable table{NameOf(tokens, last), std::string(tokens.Text(last))};
  size_t next = last + 1;
  if (tokens.IsWord(next, "AS")) ++next;
  // "FROM ALERT A" takes A as the qualifier, while "FROM ALERT WHERE" keeps the table as written.
  if (IsName(tokens, next) && !IsClauseWord(tokens, next)) {
    table.qualifier = std::string(tokens.Text(next));
  }
  return table;
}

std::optional<std::string> PrependSelectItems(std::string_view sql,
                                              const std::vector<std::string>& items) {
  const TokenList tokens(sql);
  if (!tokens.IsWord(0, "SELECT") || items.empty()) return std::nullopt;
  for (size_t k = 0; k < tokens.size(); ++k) {
    // A top-level GROUP, UNION, EXCEPT, INTERSECT or DISTINCT refuses the query, because added key
    // columns could change which rows come back.
    if (tokens[k].depth == 0 &&
        (tokens.IsWord(k, "GROUP") || tokens.IsWord(k, "UNION") || tokens.IsWord(k, "EXCEPT") ||
         tokens.IsWord(k, "INTERSECT") || tokens.IsWord(k, "DISTINCT"))) {
      return std::nullopt;
    }
  }
  size_t i = 1;
  if (tokens.IsWord(i, "ALL")) ++i;
  if (tokens.IsWord(i, "TOP")) {
    ++i;
    // With "TOP (n)", i moves to the closing parenthesis at depth 0; with "TOP n", i stays on the
    // count.
    if (tokens.IsSymbol(i, '(')) {
      while (i < tokens.size() && !(tokens.IsSymbol(i, ')') && tokens[i].depth == 0)) ++i;
    }
    ++i;  // the count, or the closing parenthesis
    if (tokens.IsWord(i, "PERCENT")) ++i;
  }
  // A text that ends inside its TOP clause has no select list to take the items.
  if (i >= tokens.size()) return std::nullopt;
  std::string list;
  for (const std::string& item : items) list += item + ", ";
  std::string text(sql);
  // Each item is followed by a comma and goes before the first select item, so "SELECT TOP 5
  // EXPIRED" with the item K gives "SELECT TOP 5 K, EXPIRED".
  text.insert(tokens[i].begin, list);
  return text;
}

}  // namespace talvo::db
