// The two INSERT forms SQL Server accepts and the other engines do not:
// "INSERT T(...)" without INTO, and a parenthesised SELECT as the source.
#include <vector>

#include "foundation/data_access/sql/sql_rewrites.h"

namespace talvo::db::sql {
namespace {

// Indexes of the first token of every statement that starts with INSERT.
std::vector<std::size_t> InsertStatements(const TokenList& tokens) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const bool starts_statement = i == 0 || tokens.IsStatementEnd(i - 1);
    if (starts_statement && tokens.IsWord(i, "INSERT")) starts.push_back(i);
  }
  return starts;
}

bool IsNamePart(const TokenList& tokens, std::size_t i) {
  return i < tokens.size() &&
         (tokens[i].kind == TokenKind::Word || tokens[i].kind == TokenKind::QuotedName);
}

// Reads a table name (part, or parts joined by ".") at token i; returns the
// index after it, kNoToken when no name stands there.
std::size_t SkipTableName(const TokenList& tokens, std::size_t i) {
  if (!IsNamePart(tokens, i)) return kNoToken;
  ++i;
  while (tokens.IsSymbol(i, '.') && IsNamePart(tokens, i + 1)) i += 2;
  return i;
}

// What may follow the table name of an INSERT: a column list or the source.
bool StartsInsertBody(const TokenList& tokens, std::size_t i) {
  return tokens.IsSymbol(i, '(') || tokens.IsWord(i, "VALUES") || tokens.IsWord(i, "SELECT") ||
         tokens.IsWord(i, "DEFAULT");
}

// Index of the "(" that wraps the SELECT source of the INSERT at `start`,
// kNoToken when the source is not a parenthesised SELECT.
std::size_t SelectSourceParenthesis(const TokenList& tokens, std::size_t start) {
  std::size_t k = start + 1;
  if (tokens.IsWord(k, "INTO")) ++k;
  k = SkipTableName(tokens, k);
  if (k == kNoToken || !tokens.IsSymbol(k, '(')) return kNoToken;
  if (!tokens.IsWord(k + 1, "SELECT")) {  // a column list comes first
    if (tokens[k].match == kNoToken) return kNoToken;
    k = tokens[k].match + 1;
  }
  if (!tokens.IsSymbol(k, '(') || !tokens.IsWord(k + 1, "SELECT")) return kNoToken;
  return k;
}

}  // namespace

void AddInsertInto(const TokenList& tokens, EditList& edits) {
  for (const std::size_t start : InsertStatements(tokens)) {
    if (tokens.IsWord(start + 1, "INTO")) continue;
    const std::size_t after_name = SkipTableName(tokens, start + 1);
    // "INSERT OR REPLACE INTO" and the like have no name followed by a body.
    if (after_name == kNoToken || !StartsInsertBody(tokens, after_name)) continue;
    AddInsertion(edits, tokens[start].end, " INTO", EditRank::Replace);
  }
}

void DropInsertSelectParentheses(const TokenList& tokens, EditList& edits) {
  for (const std::size_t start : InsertStatements(tokens)) {
    const std::size_t open = SelectSourceParenthesis(tokens, start);
    if (open == kNoToken) continue;
    const std::size_t close = tokens[open].match;
    if (close == kNoToken) continue;
    // Only when the SELECT is the whole rest of the statement.
    if (close + 1 < tokens.size() && !tokens.IsStatementEnd(close + 1)) continue;
    // "T(SELECT" must not become "TSELECT"; "(cols) (SELECT" loses the
    // parenthesis only.  Nothing but ";" or comments follows the ")".
    const std::size_t at = tokens[open].begin;
    const char before = at == 0 ? ' ' : tokens.sql()[at - 1];
    const bool separated =
        before == ' ' || before == '\t' || before == '\n' || before == '\r' || before == ')';
    AddReplacement(edits, at, tokens[open].end, separated ? "" : " ");
    AddReplacement(edits, tokens[close].begin, tokens[close].end, "");
  }
}

}  // namespace talvo::db::sql
