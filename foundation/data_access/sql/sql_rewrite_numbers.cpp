// SQLite only: decimal literals become an expression the engine evaluates
// exactly.
//
// SQLite 3.40 reads a decimal literal by scaling its digits with a power of
// ten in x87 extended precision and rounding that to a double afterwards.
// Rounding twice leaves about one short decimal in 20,000 one unit in the
// last place away from the nearest double (881.749212 is one).  Values are
// written as the shortest decimal that reads back exactly (SqlDouble), so a
// value stored through SQL text and read back would differ from the one
// computed, and a later "QUANTITY IN (...)" of values read back and written
// again would miss rows.
//
// With the literal's value written as D * 10^p (D a whole number without
// trailing zeros):
//   p < 0, D <= 2^53, -p <= 22         ->  (D/1eK)    with K = -p
//   p > 0, D * 10^p > 2^53, folding     ->  (D'*1eK)   with D' = D * 10^(p-K),
//     the surplus of p over 22 into D      K = min(p, 22), D' <= 2^53
// Why that is exact: SQLite reads a whole number up to 2^53 and a power of
// ten up to 1e22 without error (its scaling of whole digits is exact for
// them, and both are doubles), and one IEEE division or multiplication
// rounds once, to nearest: the result is the correctly rounded value of the
// decimal, as PostgreSQL and std::from_chars read it.  The literals this
// rule writes are of those two exact kinds, so rewritten text passes the
// rule again unchanged.  Whatever falls outside these ranges (17 significant
// digits, a last digit more than 22 places after the point, magnitudes past
// about 1e38) stays as written and is read by the engine itself.
#include <charconv>
#include <cstdint>
#include <string>

#include "foundation/data_access/sql/sql_rewrites.h"

namespace talvo::db::sql {
namespace {

constexpr uint64_t kExactWholeLimit = uint64_t{1} << 53;  // every whole number up to it is a double
constexpr int64_t kExactPowerOfTen = 22;                  // 1e22 is the largest exact power of ten
constexpr int64_t kExponentCap = 100000;                  // far past any double; stops overflow

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return IsDigit(c) || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == '@' ||
         u == '#' || u == '$' || u >= 0x80;
}

// D * 10^p; `fits` is false once D exceeds 2^53 (the literal then stays).
struct Decimal {
  uint64_t digits = 0;
  int64_t exponent = 0;
  bool fits = true;
};

// D * 10 while it stays within 2^53.
bool TimesTen(uint64_t& value) {
  if (value > kExactWholeLimit / 10) return false;
  value *= 10;
  return true;
}

int64_t ReadExponent(std::string_view text, std::size_t& i) {
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    if (value < kExponentCap) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// A Number token: digits [. digits] [e [+-] digits], or from ".".  Zeros
// are held back until a later non-zero digit needs them, so trailing zeros
// ("2.50", "1.0") never count against the 2^53 limit.
Decimal ReadDecimal(std::string_view text) {
  Decimal decimal;
  int64_t held_zeros = 0;
  int64_t fraction_digits = 0;
  bool in_fraction = false;
  std::size_t i = 0;
  for (; i < text.size() && decimal.fits; ++i) {
    const char c = text[i];
    if (c == '.') {
      in_fraction = true;
      continue;
    }
    if (!IsDigit(c)) break;
    if (in_fraction) ++fraction_digits;
    if (c == '0') {
      if (decimal.digits != 0) ++held_zeros;
      continue;
    }
    for (; held_zeros > 0 && decimal.fits; --held_zeros) decimal.fits = TimesTen(decimal.digits);
    decimal.fits = decimal.fits && TimesTen(decimal.digits);
    decimal.digits += static_cast<uint64_t>(c - '0');
    decimal.fits = decimal.fits && decimal.digits <= kExactWholeLimit;
  }
  if (!decimal.fits) return decimal;
  int64_t written_exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    written_exponent = ReadExponent(text, i);
  }
  decimal.exponent = written_exponent - fraction_digits + held_zeros;
  return decimal;
}

std::string Whole(uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// The exact expression for the literal (without its parentheses), or an
// empty text when it stays as written.
std::string ExactForm(const Decimal& decimal) {
  if (!decimal.fits || decimal.digits == 0) return "";
  if (decimal.exponent < 0) {
    if (-decimal.exponent > kExactPowerOfTen) return "";
    return Whole(decimal.digits) + "/1e" + std::to_string(-decimal.exponent);
  }
  uint64_t whole = decimal.digits;
  int64_t power = decimal.exponent;
  while (power > 0 && TimesTen(whole)) --power;
  if (power == 0) return "";  // a whole number up to 2^53: read exactly
  if (decimal.digits == 1 && decimal.exponent <= kExactPowerOfTen) return "";  // 1eK itself
  // Move the surplus over 1e22 into the whole part, if it still fits there.
  whole = decimal.digits;
  power = decimal.exponent;
  for (; power > kExactPowerOfTen; --power) {
    if (!TimesTen(whole)) return "";
  }
  return Whole(whole) + "*1e" + std::to_string(power);
}

// A number glued to a name or another number ("2.5e", "X.5", "1.2.3") is
// not one literal for the engine; it stays for the engine to reject.
bool IsGlued(std::string_view sql, const Token& token) {
  if (token.end < sql.size() && (IsNameChar(sql[token.end]) || sql[token.end] == '.')) return true;
  if (token.begin == 0) return false;
  const char before = sql[token.begin - 1];
  return IsNameChar(before) || before == '.' || before == ')' || before == ']' || before == '"' ||
         before == '`' || before == '\'';
}

bool HasFractionOrExponent(std::string_view text) {
  return text.find_first_of(".eE") != std::string_view::npos;
}

bool IsSign(const TokenList& tokens, std::size_t i) {
  return tokens.IsSymbol(i, '-') || tokens.IsSymbol(i, '+');
}

}  // namespace

bool MayHoldDecimalNumber(std::string_view sql) {
  for (std::size_t i = 1; i < sql.size(); ++i) {
    const char c = sql[i];
    const bool after_digit = IsDigit(sql[i - 1]);
    if (c == '.' && (after_digit || (i + 1 < sql.size() && IsDigit(sql[i + 1])))) return true;
    if ((c == 'e' || c == 'E') && after_digit) return true;
  }
  return false;
}

void MakeDecimalsExact(const TokenList& tokens, EditList& edits) {
  bool in_pragma = false;  // PRAGMA values must be plain numbers
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i == 0 || tokens.IsStatementEnd(i - 1)) in_pragma = tokens.IsWord(i, "PRAGMA");
    const Token& token = tokens[i];
    if (in_pragma || token.kind != TokenKind::Number) continue;
    const std::string_view text = tokens.Text(i);
    if (!HasFractionOrExponent(text) || IsGlued(tokens.sql(), token)) continue;
    const std::string exact = ExactForm(ReadDecimal(text));
    if (exact.empty()) continue;
    // A column DEFAULT takes a signed literal or a parenthesised
    // expression, not "-(...)": there the sign moves inside.
    if (i >= 2 && IsSign(tokens, i - 1) && tokens.IsWord(i - 2, "DEFAULT")) {
      AddInsertion(edits, tokens[i - 1].begin, "(", EditRank::Replace);
      AddReplacement(edits, token.begin, token.end, exact + ")");
    } else {
      AddReplacement(edits, token.begin, token.end, "(" + exact + ")");
    }
  }
}

}  // namespace talvo::db::sql
