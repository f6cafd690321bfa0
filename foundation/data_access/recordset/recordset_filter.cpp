/*
 * Parses a record set's filter criteria into a tree of expressions and tests rows against it
 * through a callback that returns a field's value by column name. Parser is a recursive descent
 * over the text: OR joins AND groups, AND joins primaries, and a primary is NOT, a parenthesised
 * expression or one column-operator-value comparison. Comparison, Junction and Negation are the
 * tree's nodes, built once by ParseFilter and afterwards only read by Matches. Any text the
 * grammar does not accept raises rs::kBadArguments.
 */
#include "foundation/data_access/recordset/recordset_filter.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "foundation/data_access/database_error.h"
#include "foundation/data_access/value_kind.h"
#include "foundation/values/text.h"

namespace talvo::db {
namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like, IsNull, IsNotNull };

bool IsNullish(const Variant& v) {
  return v.IsNull() || v.IsEmpty();
}

// Dates give their serial, booleans 1 or 0, and text only when it reads as a number.
std::optional<double> AsNumber(const Variant& v) {
  if (v.IsNumber() || v.type() == VarType::Date) return v.ToDouble();
  if (v.type() == VarType::Boolean) return v.ToBool() ? 1.0 : 0.0;
  if (v.IsString() && v.IsNumeric()) return v.ToDouble();
  return std::nullopt;
}

// -1, 0, 1; nothing when the two cannot be compared.
std::optional<int> Compare(const Variant& field, const Variant& literal) {
  // A date on either side makes both sides dates; a side that cannot convert makes the pair
  // incomparable.
  if (field.type() == VarType::Date || literal.type() == VarType::Date) {
    try {
      const double a = field.ToDate().serial, b = literal.ToDate().serial;
      return a < b ? -1 : (a > b ? 1 : 0);
    } catch (const Failure&) {
      return std::nullopt;
    }
  }
  // Two texts always compare as text, so '10' sorts before '9'. When either side is not text and
  // both read as numbers, a field of 10 is above a text "9".
  if (!field.IsString() || !literal.IsString()) {
    auto a = AsNumber(field), b = AsNumber(literal);
    if (a && b) return *a < *b ? -1 : (*a > *b ? 1 : 0);
  }
  const std::string a = UpperCase(field.ToString()), b = UpperCase(literal.ToString());
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// Case-insensitive match with * and % standing for any run of characters.
bool Like(std::string_view text, std::string_view pattern) {
  // A mismatch after a star restarts the pattern just past that star, one text character further
  // on. For "A*C" on "abxc", A matches a and the star marks position 1; C then fails on b and on
  // x, matches c, and the pattern is used up.
  size_t t = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '%')) {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && UpperChar(pattern[p]) == UpperChar(text[t])) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '%')) ++p;
  return p == pattern.size();
}

class Comparison final : public FilterExpression {
 public:
  Comparison(std::string column, Op op, Variant literal)
      : column_(std::move(column)), op_(op), literal_(std::move(literal)) {}

  bool Matches(const std::function<Variant(std::string_view)>& field) const override {
    const Variant value = field(column_);
    // IS NULL and IS NOT NULL treat Empty as null; every other operator, <> included, rejects a
    // null or empty field.
    if (op_ == Op::IsNull) return IsNullish(value);
    if (op_ == Op::IsNotNull) return !IsNullish(value);
    if (IsNullish(value)) return false;
    // LIKE matches the field's text form, so a number is matched by its digits.
    if (op_ == Op::Like) return Like(value.ToString(), literal_.ToString());
    const std::optional<int> order = Compare(value, literal_);
    // Incomparable values never match, not even with <>.
    if (!order) return false;
    switch (op_) {
      case Op::Eq:
        return *order == 0;
      case Op::Ne:
        return *order != 0;
      case Op::Lt:
        return *order < 0;
      case Op::Gt:
        return *order > 0;
      case Op::Le:
        return *order <= 0;
      case Op::Ge:
        return *order >= 0;
      default:
        return false;
    }
  }

 private:
  std::string column_;
  Op op_;
  Variant literal_;
};

class Junction final : public FilterExpression {
 public:
  Junction(bool all, std::vector<std::unique_ptr<FilterExpression>> parts)
      : all_(all), parts_(std::move(parts)) {}
  bool Matches(const std::function<Variant(std::string_view)>& field) const override {
    for (const auto& part : parts_) {
      // Stops at the first part that decides: a false part for AND, a true one for OR. Otherwise
      // every part agreed, and the result is all_.
      if (part->Matches(field) != all_) return !all_;
    }
    return all_;
  }

 private:
  bool all_;  // AND when true, OR when false
  std::vector<std::unique_ptr<FilterExpression>> parts_;
};

class Negation final : public FilterExpression {
 public:
  explicit Negation(std::unique_ptr<FilterExpression> inner) : inner_(std::move(inner)) {}
  bool Matches(const std::function<Variant(std::string_view)>& field) const override {
    return !inner_->Matches(field);
  }

 private:
  std::unique_ptr<FilterExpression> inner_;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Leftover text after a whole expression fails, as in "A = 1 B = 2".
  std::unique_ptr<FilterExpression> Parse() {
    auto expression = ParseOr();
    SkipBlanks();
    if (pos_ != text_.size()) Fail();
    return expression;
  }

 private:
  [[noreturn]] void Fail() { rs::Raise(rs::kBadArguments); }

  void SkipBlanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }

  // The next word if it is `word` (case-insensitive, whole word), consumed.
  bool TakeWord(std::string_view word) {
    SkipBlanks();
    // word must be given in upper case. A letter, digit or _ after it refuses the match, so
    // "ORDER" is not taken as OR.
    if (text_.size() - pos_ < word.size()) return false;
    if (UpperCase(text_.substr(pos_, word.size())) != word) return false;
    const size_t after = pos_ + word.size();
    if (after < text_.size() &&
        (std::isalnum(static_cast<unsigned char>(text_[after])) || text_[after] == '_')) {
      return false;
    }
    pos_ = after;
    return true;
  }

  bool TakeChar(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  std::unique_ptr<FilterExpression> ParseOr() {
    std::vector<std::unique_ptr<FilterExpression>> parts;
    parts.push_back(ParseAnd());
    while (TakeWord("OR")) parts.push_back(ParseAnd());
    // A single part is returned as it is, without a Junction around it.
    if (parts.size() == 1) return std::move(parts[0]);
    return std::make_unique<Junction>(false, std::move(parts));
  }

  std::unique_ptr<FilterExpression> ParseAnd() {
    std::vector<std::unique_ptr<FilterExpression>> parts;
    parts.push_back(ParsePrimary());
    while (TakeWord("AND")) parts.push_back(ParsePrimary());
    if (parts.size() == 1) return std::move(parts[0]);
    return std::make_unique<Junction>(true, std::move(parts));
  }

  std::unique_ptr<FilterExpression> ParsePrimary() {
    // NOT takes only the next primary: "NOT A = 1 AND B = 2" negates A = 1 alone.
    if (TakeWord("NOT")) return std::make_unique<Negation>(ParsePrimary());
    if (TakeChar('(')) {
      auto inner = ParseOr();
      if (!TakeChar(')')) Fail();
      return inner;
    }
    return ParseComparison();
  }

  std::string ParseColumn() {
    SkipBlanks();
    // A bracketed name is taken verbatim up to the first ], spaces included.
    if (TakeChar('[')) {
      const size_t close = text_.find(']', pos_);
      if (close == std::string_view::npos) Fail();
      std::string name(text_.substr(pos_, close - pos_));
      pos_ = close + 1;
      return name;
    }
    const size_t start = pos_;
    // A bare name is letters, digits, _ and ., so "T.COL" stays one name; an empty name fails.
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                   text_[pos_] == '_' || text_[pos_] == '.')) {
      ++pos_;
    }
    if (pos_ == start) Fail();
    return std::string(text_.substr(start, pos_ - start));
  }

  Op ParseOperator() {
    SkipBlanks();
    if (TakeWord("LIKE")) return Op::Like;
    if (TakeWord("IS")) {
      const bool negated = TakeWord("NOT");
      if (!TakeWord("NULL")) Fail();
      return negated ? Op::IsNotNull : Op::IsNull;
    }
    // Two-character symbols come before their one-character prefixes, so "<=" is not read as "<"
    // followed by "=".
    static const std::pair<std::string_view, Op> kSymbols[] = {
        {"<>", Op::Ne}, {"!=", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
        {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
    for (const auto& [symbol, op] : kSymbols) {
      if (text_.substr(pos_, symbol.size()) == symbol) {
        pos_ += symbol.size();
        return op;
      }
    }
    Fail();
  }

  Variant ParseValue() {
    SkipBlanks();
    if (pos_ >= text_.size()) Fail();
    const char c = text_[pos_];
    // Single-quoted text, where '' stands for one quote.
    if (c == '\'') return Variant(ParseQuoted('\''));
    // Text between # signs must parse as a date, or the filter fails.
    if (c == '#') {
      const size_t close = text_.find('#', pos_ + 1);
      if (close == std::string_view::npos) Fail();
      auto date = DateTime::Parse(std::string(text_.substr(pos_ + 1, close - pos_ - 1)));
      if (!date) Fail();
      pos_ = close + 1;
      return Variant(*date);
    }
    if (TakeWord("NULL")) return Variant::Null();
    const size_t start = pos_;
    // A number is an optional sign followed by digits, points and e; the scan is loose and
    // from_chars decides what it means.
    if (c == '-' || c == '+') ++pos_;
    while (pos_ < text_.size() &&
           (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.' ||
            text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
    }
    double number = 0;
    // from_chars refuses a leading +, so it is skipped; a leading - is parsed.
    const char* first = text_.data() + start + (c == '+' ? 1 : 0);
    auto [ptr, ec] = std::from_chars(first, text_.data() + pos_, number);
    // Fails when nothing was scanned, the parse failed or a tail is left unparsed. For example,
    // "1.2.3" parses 1.2 and leaves ".3", and a lone "+" leaves nothing to parse.
    if (pos_ == start || ec != std::errc() || ptr != text_.data() + pos_) Fail();
    return Variant(number);
  }

  std::string ParseQuoted(char quote) {
    std::string value;
    for (++pos_; pos_ < text_.size(); ++pos_) {
      if (text_[pos_] == quote) {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {
          value += quote;
          ++pos_;
          continue;
        }
        ++pos_;
        return value;
      }
      value += text_[pos_];
    }
    Fail();
  }

  std::unique_ptr<FilterExpression> ParseComparison() {
    std::string column = ParseColumn();
    Op op = ParseOperator();
    if (op == Op::IsNull || op == Op::IsNotNull) {
      return std::make_unique<Comparison>(std::move(column), op, Variant::Null());
    }
    Variant value = ParseValue();
    // = NULL becomes IS NULL and <> or != NULL becomes IS NOT NULL; any other operator with NULL
    // fails.
    if (value.IsNull()) {
      if (op == Op::Eq)
        op = Op::IsNull;
      else if (op == Op::Ne)
        op = Op::IsNotNull;
      else
        Fail();
    }
    return std::make_unique<Comparison>(std::move(column), op, std::move(value));
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::unique_ptr<FilterExpression> ParseFilter(std::string_view criteria) {
  return Parser(criteria).Parse();
}

}  // namespace talvo::db
