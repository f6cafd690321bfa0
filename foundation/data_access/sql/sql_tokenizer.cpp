/*
 * Splits SQL text into tokens with a per-byte class table, skipping blanks and comments between
 * them. ScanToken tells a token's kind and end from its first bytes. The TokenList constructor
 * walks the text with SkipBlanksAndComments and ScanToken, pairs parentheses through a stack, and
 * records each top-level ";", so that ScopeBegin and ScopeEnd can bound a token's subquery or
 * statement. FirstWord and LiteralSpans use the same scanner without building the list.
 */
#include "foundation/data_access/sql/sql_tokenizer.h"
#include "foundation/values/text.h"

#include <algorithm>

namespace talvo::db::sql {
namespace {

// What each byte can be, looked up once per byte: the lexer runs over every
// statement the system sends.
enum CharClass : unsigned char { kDigit = 1, kWordStart = 2, kWordPart = 4, kBlank = 8 };

// Built at compile time; each entry ORs the class bits, so one byte can be both a word start and a
// word part.
struct CharClasses {
  unsigned char of[256] = {};
  constexpr CharClasses() {
    for (int c = 0; c < 256; ++c) {
      const bool digit = c >= '0' && c <= '9';
      // Any byte of a UTF-8 sequence belongs to a name.
      const bool word_start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                              c == '@' || c == '#' || c >= 0x80;
      // A digit or "$" is a word part but never a word start, so "T1" and "A$" are single words,
      // while "1T" scans as the number "1" followed by the word "T".
      of[c] = static_cast<unsigned char>((digit ? kDigit : 0) | (word_start ? kWordStart : 0) |
                                         (word_start || digit || c == '$' ? kWordPart : 0) |
                                         (IsSqlBlank(static_cast<char>(c)) ? kBlank : 0));
    }
  }
};
constexpr CharClasses kClasses;

bool Is(char c, CharClass cls) {
  return (kClasses.of[static_cast<unsigned char>(c)] & cls) != 0;
}
bool IsDigit(char c) {
  return Is(c, kDigit);
}
bool IsWordStart(char c) {
  return Is(c, kWordStart);
}
bool IsWordPart(char c) {
  return Is(c, kWordPart);
}

// Position after the blanks and comments that start at `pos`.
std::size_t SkipBlanksAndComments(std::string_view s, std::size_t pos) {
  while (pos < s.size()) {
    if (Is(s[pos], kBlank)) {
      ++pos;
    } else if (s[pos] == '-' && pos + 1 < s.size() && s[pos + 1] == '-') {
      const std::size_t eol = s.find('\n', pos);
      pos = eol == std::string_view::npos ? s.size() : eol + 1;
    } else if (s[pos] == '/' && pos + 1 < s.size() && s[pos + 1] == '*') {
      const std::size_t close = s.find("*/", pos + 2);
      pos = close == std::string_view::npos ? s.size() : close + 2;
    } else {
      break;
    }
  }
  return pos;
}

// End of a delimited token opened at `pos` and closed by `close`; a doubled
// closing character stands for itself and does not close it.
std::size_t DelimitedEnd(std::string_view s, std::size_t pos, char close) {
  std::size_t i = pos + 1;
  while (i < s.size()) {
    if (s[i] != close) {
      ++i;
    } else if (i + 1 < s.size() && s[i + 1] == close) {
      i += 2;
    } else {
      return i + 1;
    }
  }
  // Unterminated: the token runs to the end of the text.
  return s.size();
}

// digits [. digits] [e [+-] digits], or the same starting at ".".
std::size_t NumberEnd(std::string_view s, std::size_t i) {
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  // The exponent is taken only when digits follow: "1e+5" is one number, but "1e" is the number
  // "1" followed by the word "e".
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) ++j;
      i = j;
    }
  }
  return i;
}

struct Lexeme {
  TokenKind kind;
  std::size_t end;
};

Lexeme ScanToken(std::string_view s, std::size_t pos) {
  const char c = s[pos];
  switch (c) {
    case '\'':
      return {TokenKind::String, DelimitedEnd(s, pos, '\'')};
    case '"':
      return {TokenKind::QuotedName, DelimitedEnd(s, pos, '"')};
    case '[':
      return {TokenKind::QuotedName, DelimitedEnd(s, pos, ']')};
    case '`':
      return {TokenKind::QuotedName, DelimitedEnd(s, pos, '`')};
    default:
      break;
  }
  // ".5" is a number, while a lone "." falls through to a one-byte symbol.
  if (IsDigit(c) || (c == '.' && pos + 1 < s.size() && IsDigit(s[pos + 1]))) {
    return {TokenKind::Number, NumberEnd(s, pos)};
  }
  if (IsWordStart(c)) {
    std::size_t i = pos + 1;
    while (i < s.size() && IsWordPart(s[i])) ++i;
    return {TokenKind::Word, i};
  }
  // Every other byte is a one-byte symbol, so "<=" is two tokens.
  return {TokenKind::Symbol, pos + 1};
}

}  // namespace

// Comments are not skipped here, so a text holding only "-- x" returns false; an empty text
// returns true.
bool HoldsNoStatement(std::string_view sql) {
  for (char c : sql) {
    if (!IsSqlBlank(c) && c != ';') return false;
  }
  return true;
}

std::string_view FirstWord(std::string_view sql) {
  const std::size_t pos = SkipBlanksAndComments(sql, 0);
  if (pos >= sql.size()) return {};
  const Lexeme lexeme = ScanToken(sql, pos);
  // A first token that is a number, literal or quoted name gives an empty result.
  if (lexeme.kind != TokenKind::Word) return {};
  return sql.substr(pos, lexeme.end - pos);
}

std::vector<LiteralSpan> LiteralSpans(std::string_view sql) {
  std::vector<LiteralSpan> spans;
  std::size_t pos = SkipBlanksAndComments(sql, 0);
  while (pos < sql.size()) {
    const Lexeme lexeme = ScanToken(sql, pos);
    if (lexeme.kind == TokenKind::String || lexeme.kind == TokenKind::Number) {
      spans.push_back({lexeme.kind, pos, lexeme.end});
    }
    pos = SkipBlanksAndComments(sql, lexeme.end);
  }
  return spans;
}

// The quarter of the text length is only a starting reserve for the token count.
TokenList::TokenList(std::string_view sql) : sql_(sql) {
  tokens_.reserve(sql.size() / 4);
  std::vector<std::size_t> open_stack;  // indexes of the "(" not yet closed
  std::size_t pos = SkipBlanksAndComments(sql_, 0);
  while (pos < sql_.size()) {
    const Lexeme lexeme = ScanToken(sql_, pos);
    const std::size_t index = tokens_.size();
    // Filled in place: a token built aside and copied in costs a stalled
    // copy per token, and statements run to thousands of tokens.
    Token& token = tokens_.emplace_back();
    token.kind = lexeme.kind;
    token.begin = pos;
    token.end = lexeme.end;
    token.match = kNoToken;
    const bool is_symbol = lexeme.kind == TokenKind::Symbol;
    // A ")" with nothing open keeps match at kNoToken and stays at depth 0.
    if (is_symbol && sql_[pos] == ')' && !open_stack.empty()) {
      token.match = open_stack.back();
      tokens_[token.match].match = index;
      open_stack.pop_back();
    }
    // Depth is taken after a ")" is popped and before a "(" is pushed, so both parentheses carry
    // the depth outside them.
    token.depth = static_cast<int>(open_stack.size());
    token.open = open_stack.empty() ? kNoToken : open_stack.back();
    if (is_symbol && sql_[pos] == '(') open_stack.push_back(index);
    // Indexes only grow, so statement_ends_ stays sorted for the binary searches below.
    if (is_symbol && sql_[pos] == ';' && token.depth == 0) statement_ends_.push_back(index);
    pos = SkipBlanksAndComments(sql_, lexeme.end);
  }
}

// For "A ; B" (ends {1}), ScopeBegin(2) is 2 and ScopeBegin(1) is 0, so a ";" belongs to the
// statement it ends.
std::size_t TokenList::ScopeBegin(std::size_t i) const {
  const std::size_t open = tokens_[i].open;
  if (open != kNoToken) return open + 1;
  const auto it = std::lower_bound(statement_ends_.begin(), statement_ends_.end(), i);
  return it == statement_ends_.begin() ? 0 : *std::prev(it) + 1;
}

std::size_t TokenList::ScopeEnd(std::size_t i) const {
  const std::size_t open = tokens_[i].open;
  if (open != kNoToken) {
    const std::size_t close = tokens_[open].match;
    // An unclosed "(" extends its scope to the last token.
    return close == kNoToken ? tokens_.size() : close;
  }
  const auto it = std::upper_bound(statement_ends_.begin(), statement_ends_.end(), i);
  // For a token other than ";", this is the next top-level ";", which is excluded, or the token
  // count.
  return it == statement_ends_.end() ? tokens_.size() : *it;
}

}  // namespace talvo::db::sql
