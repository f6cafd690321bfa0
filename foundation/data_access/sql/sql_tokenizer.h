// A small SQL tokenizer for the dialect layer.
//
// It splits one SQL text into its significant tokens (words, numbers, string
// literals, quoted names, single-character symbols); blanks and comments are
// skipped, so every rewrite rule sees the statement as the engine will, and
// nothing inside a string literal, a quoted name or a comment can ever match
// a rule.  Tokens keep their byte range in the original text, so rewrites are
// expressed as edits of that text and everything they do not touch stays
// byte for byte as it was.
//
// Lexical rules (those of SQL Server, SQLite and PostgreSQL alike):
//   'text'   string literal, a quote inside is doubled ('')
//   "name"   quoted name, "" inside; [name] with ]] inside; `name` with ``
//   -- ...   comment to the end of the line; /* ... */ block comment
// An unterminated literal, name or comment runs to the end of the text; the
// engine then rejects the statement, the tokenizer never does.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "foundation/values/text.h"

namespace talvo::db::sql {

enum class TokenKind { Word, Number, String, QuotedName, Symbol };

// White space between tokens: space, tab, line breaks, form feed, vertical tab.
constexpr bool IsSqlBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
// True when `sql` holds no statement: nothing but white space and ";".
bool HoldsNoStatement(std::string_view sql);
// The first token of `sql` when it is a word, else empty: what a statement
// is can often be told from it without reading the whole text.
std::string_view FirstWord(std::string_view sql);

// A string or number token found by LiteralSpans.
struct LiteralSpan {
  TokenKind kind;     // String or Number
  std::size_t begin;  // byte offset in the text
  std::size_t end;    // one past the last byte
};
// The string and number tokens of `sql` in order, by the same lexical rules
// as TokenList but without building the list: for callers that only need
// the values.
std::vector<LiteralSpan> LiteralSpans(std::string_view sql);

inline constexpr std::size_t kNoToken = static_cast<std::size_t>(-1);

struct Token {
  TokenKind kind;
  std::size_t begin;  // byte offset in the text
  std::size_t end;    // one past the last byte
  // Number of parentheses open around the token.  A parenthesis itself
  // carries the depth outside it, so "(" and its ")" share one depth.
  int depth;
  // For "(" and ")": the index of the partner parenthesis, kNoToken when
  // the text leaves it unbalanced.  For every other token: kNoToken.
  std::size_t match;
  // Index of the innermost "(" around the token, kNoToken at the top level.
  std::size_t open;
};

class TokenList {
 public:
  explicit TokenList(std::string_view sql);

  std::string_view sql() const { return sql_; }
  std::size_t size() const { return tokens_.size(); }
  bool empty() const { return tokens_.empty(); }
  const Token& operator[](std::size_t i) const { return tokens_[i]; }
  // The rules ask these of every token, so they are inline.
  std::string_view Text(std::size_t i) const {
    return std::string_view(sql_.data() + tokens_[i].begin, tokens_[i].end - tokens_[i].begin);
  }

  // Case-insensitive keyword test; `upper_keyword` is given in upper case.
  // False for an index past the end, so callers may look ahead freely.
  bool IsWord(std::size_t i, std::string_view upper_keyword) const {
    if (i >= tokens_.size() || tokens_[i].kind != TokenKind::Word) return false;
    const Token& token = tokens_[i];
    if (token.end - token.begin != upper_keyword.size()) return false;
    for (std::size_t k = 0; k < upper_keyword.size(); ++k) {
      if (UpperChar(sql_[token.begin + k]) != upper_keyword[k]) return false;
    }
    return true;
  }
  bool IsSymbol(std::size_t i, char symbol) const {
    return i < tokens_.size() && tokens_[i].kind == TokenKind::Symbol &&
           sql_[tokens_[i].begin] == symbol;
  }
  // A ";" outside every parenthesis: the end of one statement.
  bool IsStatementEnd(std::size_t i) const { return IsSymbol(i, ';') && tokens_[i].depth == 0; }

  // The (sub)query scope of token i: the tokens between the parentheses
  // around it, or, at the top level, the tokens of its statement.
  // ScopeBegin is the first index of the scope, ScopeEnd one past its last.
  std::size_t ScopeBegin(std::size_t i) const;
  std::size_t ScopeEnd(std::size_t i) const;

 private:
  std::string_view sql_;
  std::vector<Token> tokens_;
  std::vector<std::size_t> statement_ends_;  // indexes of top-level ";" in order
};

}  // namespace talvo::db::sql
