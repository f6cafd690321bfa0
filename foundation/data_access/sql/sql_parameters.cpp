#include "foundation/data_access/sql/sql_parameters.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "foundation/data_access/sql/sql_tokenizer.h"

namespace talvo::db::sql {
namespace {

bool IsLiteral(const TokenList& tokens, std::size_t i) {
  return i < tokens.size() &&
         (tokens[i].kind == TokenKind::String || tokens[i].kind == TokenKind::Number);
}

std::optional<Variant> LiteralValue(const TokenList& tokens, std::size_t i) {
  return BindableValue(tokens[i].kind, tokens.Text(i));
}

// A comparison operator ends just before token i ("=", "<", ">", "<=",
// "<>", "!=", ">="), with something other than a literal on its left.
bool ComparedWithNonLiteral(const TokenList& tokens, std::size_t i) {
  std::size_t op = i;
  while (op > 0 && (tokens.IsSymbol(op - 1, '=') || tokens.IsSymbol(op - 1, '<') ||
                    tokens.IsSymbol(op - 1, '>') || tokens.IsSymbol(op - 1, '!'))) {
    --op;
  }
  if (op == i || op == 0) return false;
  const std::size_t left = op - 1;
  return !IsLiteral(tokens, left) && !tokens.IsSymbol(left, '?');
}

bool AfterLike(const TokenList& tokens, std::size_t i) {
  return i >= 2 && tokens.IsWord(i - 1, "LIKE") && !IsLiteral(tokens, i - 2);
}

// The only argument of TALVO_DATE (SqlDate's form).
bool DateText(const TokenList& tokens, std::size_t i) {
  return tokens[i].kind == TokenKind::String && i >= 2 && tokens.IsSymbol(i - 1, '(') &&
         tokens.IsWord(i - 2, "TALVO_DATE") && tokens.IsSymbol(i + 1, ')');
}

// Longer IN lists keep their literals: the engines cap the parameters of
// one statement (PostgreSQL at 65535), and a list that long is seldom sent
// again at the same length, so a prepared form of it would only crowd the
// statement cache.
constexpr std::size_t kMaxBoundListLength = 1000;

// Whether the parenthesis at `open` holds a list made only of literals
// after IN: "IN (1, 2, 3)".  Computed once per list and kept in `lists`
// (indexed by the parenthesis), so a list of n literals costs O(n), not
// O(n) for each of its n elements.
bool IsInLiteralList(const TokenList& tokens, std::size_t open, std::vector<int8_t>& lists) {
  if (lists[open] >= 0) return lists[open] == 1;
  bool literal_list = false;
  const std::size_t close = tokens[open].match;
  if (open > 0 && tokens.IsWord(open - 1, "IN") && close != kNoToken &&
      (close - open) / 2 <= kMaxBoundListLength) {
    literal_list = true;
    for (std::size_t k = open + 1; k < close && literal_list; ++k) {
      literal_list = (k - open) % 2 == 1 ? IsLiteral(tokens, k) : tokens.IsSymbol(k, ',');
    }
  }
  lists[open] = literal_list ? 1 : 0;
  return literal_list;
}

// Token i is one of a list made only of literals after IN.
bool InLiteralList(const TokenList& tokens, std::size_t i, std::vector<int8_t>& lists) {
  const std::size_t open = tokens[i].open;
  return open != kNoToken && IsInLiteralList(tokens, open, lists);
}

// Whether the parenthesis at `open` is a row of VALUES: "(VALUES (1, 'A'),
// (2, 'B')) T".  A row is a parenthesis after VALUES or after ", " that
// follows another row.  Every parenthesis met on the walk back to the first
// row gets the answer in `rows`, so n rows cost O(n), not O(n) each.
bool IsValuesRow(const TokenList& tokens, std::size_t open, std::vector<int8_t>& rows) {
  std::vector<std::size_t> walked;
  int8_t answer = 0;
  for (std::size_t at = open; at != kNoToken;) {
    if (rows[at] >= 0) {
      answer = rows[at];
      break;
    }
    walked.push_back(at);
    if (at >= 2 && tokens.IsSymbol(at - 1, ',') && tokens.IsSymbol(at - 2, ')')) {
      at = tokens[at - 2].match;  // the previous row
      continue;
    }
    answer = at > 0 && tokens.IsWord(at - 1, "VALUES") ? 1 : 0;
    break;
  }
  for (std::size_t at : walked) rows[at] = answer;
  return answer == 1;
}

// Token i is a whole element of a row of VALUES.
bool InValuesRow(const TokenList& tokens, std::size_t i, std::vector<int8_t>& rows) {
  if (i == 0 || !(tokens.IsSymbol(i - 1, '(') || tokens.IsSymbol(i - 1, ','))) return false;
  if (!(tokens.IsSymbol(i + 1, ')') || tokens.IsSymbol(i + 1, ','))) return false;
  const std::size_t open = tokens[i].open;
  return open != kNoToken && IsValuesRow(tokens, open, rows);
}

// The whole operand of a CAST ("CAST('EA' AS CITEXT)"): the cast gives the
// value its type, on both engines alike for a literal and a parameter.
bool CastOperand(const TokenList& tokens, std::size_t i) {
  return i >= 2 && tokens.IsSymbol(i - 1, '(') && tokens.IsWord(i - 2, "CAST") &&
         tokens.IsWord(i + 1, "AS");
}

bool FollowedByOperator(const TokenList& tokens, std::size_t i) {
  // "X = 5 * Y" would bind 5 into an arithmetic whose type the literal
  // fixed; left as it is.
  for (char symbol : {'+', '-', '*', '/', '%', '|', '.', ':'}) {
    if (tokens.IsSymbol(i + 1, symbol)) return true;
  }
  return tokens.IsWord(i + 1, "COLLATE") || tokens.IsWord(i + 1, "ESCAPE");
}

// What is known of each parenthesis of a statement (indexed by its token;
// -1 not yet asked, 0 no, 1 yes), so that no list or row is read twice.
struct Parentheses {
  explicit Parentheses(std::size_t tokens) : in_lists(tokens, -1), values_rows(tokens, -1) {}
  std::vector<int8_t> in_lists;
  std::vector<int8_t> values_rows;
};

bool TakenOut(const TokenList& tokens, std::size_t i, Parentheses& known) {
  if (!IsLiteral(tokens, i) || FollowedByOperator(tokens, i)) return false;
  return ComparedWithNonLiteral(tokens, i) || AfterLike(tokens, i) || DateText(tokens, i) ||
         InLiteralList(tokens, i, known.in_lists) || InValuesRow(tokens, i, known.values_rows) ||
         CastOperand(tokens, i);
}

bool IsPlainSelect(const TokenList& tokens) {
  std::size_t first = 0;
  while (tokens.IsSymbol(first, '(')) ++first;
  if (!tokens.IsWord(first, "SELECT")) return false;
  for (std::size_t i = first + 1; i < tokens.size(); ++i) {
    if (tokens.IsSymbol(i, '?') || tokens.IsSymbol(i, '$') || tokens.IsWord(i, "INTO") ||
        tokens.IsStatementEnd(i)) {
      return false;
    }
    if (tokens.IsWord(i, "FOR") && !tokens.IsSymbol(i + 1, '(')) return false;  // row locks
  }
  return true;
}

}  // namespace

bool IsBindableLiteral(TokenKind kind, std::string_view text) {
  if (kind == TokenKind::String) return text.size() >= 2 && text.back() == '\'';  // terminated
  if (kind != TokenKind::Number) return false;
  int32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

std::optional<Variant> BindableValue(TokenKind kind, std::string_view text) {
  if (!IsBindableLiteral(kind, text)) return std::nullopt;
  if (kind == TokenKind::String) {
    std::string value;
    value.reserve(text.size() - 2);
    for (std::size_t k = 1; k + 1 < text.size(); ++k) {
      value.push_back(text[k]);
      if (text[k] == '\'') ++k;  // the doubled quote stands for one
    }
    return Variant(std::move(value));
  }
  int32_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return Variant(number);
}

std::optional<BoundStatement> BindLiterals(std::string_view sql, Engine engine) {
  // A statement that starts with another word (INSERT, UPDATE, ...) binds
  // nothing: told without reading the whole text.
  const std::string_view first = FirstWord(sql);
  if (!first.empty() && !EqualsNoCase(first, "SELECT")) return std::nullopt;
  return BindLiterals(TokenList(sql), engine);
}

std::optional<BoundStatement> BindLiterals(const TokenList& tokens, Engine engine) {
  const std::string_view sql = tokens.sql();
  if (!IsPlainSelect(tokens)) return std::nullopt;
  BoundStatement bound;
  Parentheses known(tokens.size());
  std::size_t copied = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!TakenOut(tokens, i, known)) continue;
    std::optional<Variant> value = LiteralValue(tokens, i);
    if (!value) continue;
    bound.text.append(sql.substr(copied, tokens[i].begin - copied));
    if (engine == Engine::PostgreSQL) {
      bound.text += "$" + std::to_string(bound.values.size() + 1);
    } else {
      bound.text.push_back('?');
    }
    copied = tokens[i].end;
    bound.values.push_back(std::move(*value));
  }
  if (bound.values.empty()) return std::nullopt;
  bound.text.append(sql.substr(copied));
  return bound;
}

}  // namespace talvo::db::sql
