#include "foundation/data_access/recordset/recordset_sql.h"

#include <cctype>

#include "foundation/data_access/value_kind.h"
#include "foundation/values/text.h"

namespace talvo::db {
namespace {

// A word or punctuation mark outside quotes, brackets and comments, with
// its place in the text and its depth in parentheses.
struct Token {
  std::string text;  // upper case for words; brackets removed from [names]
  size_t begin;
  size_t end;
  int depth;
  bool word;
};

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
         c == '@' || static_cast<unsigned char>(c) >= 0x80;
}

size_t SkipQuoted(std::string_view sql, size_t i, char close) {
  for (++i; i < sql.size(); ++i) {
    if (sql[i] == close) {
      if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
        ++i;  // doubled quote inside the literal
        continue;
      }
      return i + 1;
    }
  }
  return sql.size();
}

std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  int depth = 0;
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const size_t close = sql.find("*/", i + 2);
      i = close == std::string_view::npos ? sql.size() : close + 2;
    } else if (c == '\'') {
      const size_t end = SkipQuoted(sql, i, '\'');
      tokens.push_back({"'", i, end, depth, false});
      i = end;
    } else if (c == '"' || c == '[') {
      const size_t end = SkipQuoted(sql, i, c == '"' ? '"' : ']');
      const size_t inner_end = end > i + 1 ? end - 1 : end;
      tokens.push_back({UpperCase(sql.substr(i + 1, inner_end - i - 1)), i, end, depth, true});
      i = end;
    } else if (IsWordChar(c)) {
      size_t end = i;
      while (end < sql.size() && IsWordChar(sql[end])) ++end;
      tokens.push_back({UpperCase(sql.substr(i, end - i)), i, end, depth, true});
      i = end;
    } else {
      if (c == ')') --depth;
      tokens.push_back({std::string(1, c), i, i + 1, depth, false});
      if (c == '(') ++depth;
      ++i;
    }
  }
  return tokens;
}

bool IsClauseWord(const std::string& word) {
  static const char* kWords[] = {"WHERE", "INNER", "LEFT",  "RIGHT",  "FULL",     "OUTER",
                                 "JOIN",  "CROSS", "ORDER", "GROUP",  "HAVING",   "UNION",
                                 "ON",    "LIMIT", "WITH",  "EXCEPT", "INTERSECT"};
  for (const char* keyword : kWords) {
    if (word == keyword) return true;
  }
  return false;
}

bool StartsWithSelect(const std::vector<Token>& tokens) {
  return !tokens.empty() && tokens[0].word && tokens[0].text == "SELECT";
}

}  // namespace

std::optional<BaseTable> FindBaseTable(std::string_view sql) {
  const std::vector<Token> tokens = Tokenize(sql);
  if (!StartsWithSelect(tokens)) return std::nullopt;
  size_t i = 1;
  while (i < tokens.size() &&
         !(tokens[i].depth == 0 && tokens[i].word && tokens[i].text == "FROM")) {
    ++i;
  }
  if (++i >= tokens.size() || !tokens[i].word) return std::nullopt;
  // schema.table or [schema].[table]: the last part names the table.
  size_t last = i;
  while (last + 2 < tokens.size() && tokens[last + 1].text == "." && tokens[last + 2].word) {
    last += 2;
  }
  BaseTable table{
      tokens[last].text,
      std::string(sql.substr(tokens[last].begin, tokens[last].end - tokens[last].begin))};
  size_t next = last + 1;
  if (next < tokens.size() && tokens[next].word && tokens[next].text == "AS") ++next;
  if (next < tokens.size() && tokens[next].word && !IsClauseWord(tokens[next].text)) {
    table.qualifier =
        std::string(sql.substr(tokens[next].begin, tokens[next].end - tokens[next].begin));
  }
  return table;
}

std::optional<std::string> PrependSelectItems(std::string_view sql,
                                              const std::vector<std::string>& items) {
  const std::vector<Token> tokens = Tokenize(sql);
  if (!StartsWithSelect(tokens) || items.empty()) return std::nullopt;
  for (const Token& token : tokens) {
    if (token.depth == 0 && token.word &&
        (token.text == "GROUP" || token.text == "UNION" || token.text == "EXCEPT" ||
         token.text == "INTERSECT" || token.text == "DISTINCT")) {
      return std::nullopt;
    }
  }
  size_t i = 1;
  if (i < tokens.size() && tokens[i].word && tokens[i].text == "ALL") ++i;
  if (i < tokens.size() && tokens[i].word && tokens[i].text == "TOP") {
    ++i;
    if (i < tokens.size() && tokens[i].text == "(") {
      while (i < tokens.size() && !(tokens[i].text == ")" && tokens[i].depth == 0)) ++i;
    }
    ++i;  // the count, or the closing parenthesis
    if (i < tokens.size() && tokens[i].word && tokens[i].text == "PERCENT") ++i;
  }
  if (i >= tokens.size()) return std::nullopt;
  std::string list;
  for (const std::string& item : items) list += item + ", ";
  std::string text(sql);
  text.insert(tokens[i].begin, list);
  return text;
}

}  // namespace talvo::db
