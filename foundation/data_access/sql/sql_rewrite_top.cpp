// "SELECT TOP n" -> "LIMIT n" at the end of the same (sub)query.
#include <string>
#include <unordered_set>

#include "foundation/data_access/sql/sql_rewrites.h"

namespace talvo::db::sql {
namespace {

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// True when token i is TOP right after "SELECT" or "SELECT DISTINCT|ALL".
bool FollowsSelect(const TokenList& tokens, std::size_t i) {
  if (i == 0) return false;
  std::size_t prev = i - 1;
  if ((tokens.IsWord(prev, "DISTINCT") || tokens.IsWord(prev, "ALL")) && prev > 0) --prev;
  return tokens.IsWord(prev, "SELECT");
}

struct TopCount {
  std::string_view digits;
  std::size_t next;  // first token after the count
};

// Reads "TOP n" or "TOP (n)" at token i; nothing for any other form
// (a variable, an expression), which stays for the engine to reject.
bool ReadTopCount(const TokenList& tokens, std::size_t i, TopCount& count) {
  const std::size_t j = i + 1;
  if (j < tokens.size() && tokens[j].kind == TokenKind::Number && IsDigits(tokens.Text(j))) {
    count = {tokens.Text(j), j + 1};
    return true;
  }
  if (tokens.IsSymbol(j, '(') && j + 2 < tokens.size() && tokens[j + 1].kind == TokenKind::Number &&
      IsDigits(tokens.Text(j + 1)) && tokens.IsSymbol(j + 2, ')')) {
    count = {tokens.Text(j + 1), j + 3};
    return true;
  }
  return false;
}

// Scopes holding UNION, EXCEPT or INTERSECT, keyed by ScopeBegin.  A LIMIT
// at the end of such a scope would limit the whole compound query, not the
// one SELECT that said TOP, so TOP stays there (and the engine rejects it)
// rather than giving a different result.
std::unordered_set<std::size_t> CompoundScopes(const TokenList& tokens) {
  std::unordered_set<std::size_t> scopes;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens.IsWord(i, "UNION") || tokens.IsWord(i, "EXCEPT") || tokens.IsWord(i, "INTERSECT")) {
      scopes.insert(tokens.ScopeBegin(i));
    }
  }
  return scopes;
}

}  // namespace

void MoveTopToLimit(const TokenList& tokens, EditList& edits) {
  std::unordered_set<std::size_t> compound_scopes;
  bool compound_scopes_known = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    TopCount count;
    if (!tokens.IsWord(i, "TOP") || !FollowsSelect(tokens, i) || !ReadTopCount(tokens, i, count)) {
      continue;
    }
    if (tokens.IsWord(count.next, "PERCENT") ||
        (tokens.IsWord(count.next, "WITH") && tokens.IsWord(count.next + 1, "TIES"))) {
      continue;  // no LIMIT equivalent
    }
    const std::size_t scope_end = tokens.ScopeEnd(i);
    if (count.next >= scope_end) continue;  // nothing selected after "TOP n"
    if (!compound_scopes_known) {
      compound_scopes = CompoundScopes(tokens);
      compound_scopes_known = true;
    }
    if (compound_scopes.count(tokens.ScopeBegin(i)) != 0) continue;
    // Drop "TOP n" and the blanks after it, so "SELECT TOP 1 X" reads "SELECT X".
    AddReplacement(edits, tokens[i].begin, tokens[count.next].begin, "");
    AddInsertion(edits, tokens[scope_end - 1].end, " LIMIT " + std::string(count.digits),
                 EditRank::Limit);
  }
}

}  // namespace talvo::db::sql
