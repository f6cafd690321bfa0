// SQL literal rendering.  Values reach the engines only as literal text, so
// these functions are the whole of the system's defence against a value
// changing the meaning of a statement: a text literal must always end where
// the value ends.  Both engines read a literal by the SQL standard (only the
// quote is special; PostgreSQL runs with standard_conforming_strings on,
// SQLite never treats a backslash specially), so doubling the quote is all
// the escaping needed.
#include "foundation/data_access/sql_literals.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "foundation/data_access/storable.h"
#include "foundation/errors/failure.h"

namespace talvo::db {
namespace {

std::string QuotedLiteral(std::string_view text) {
  // A driver handed a NUL may cut the statement short there; refuse rather
  // than store a truncated value.
  RequireStorableText(text);
  std::string literal;
  literal.reserve(text.size() + 2);
  literal.push_back('\'');
  for (char c : text) {
    literal.push_back(c);
    if (c == '\'') literal.push_back('\'');
  }
  literal.push_back('\'');
  return literal;
}

}  // namespace

std::string SqlText(std::string_view text) {
  return QuotedLiteral(text);
}

std::string SqlString(std::string_view text) {
  return QuotedLiteral(text);
}

std::string SqlLong(int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// std::to_chars gives the shortest text that reads back as the same double,
// and never depends on the process locale (no decimal comma under de_DE).
std::string SqlDouble(double value) {
  RequireStorableNumber(value);
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (result.ec != std::errc()) {
    Raise(err::kInvalidProcedureCall, "A number could not be written as SQL text");
  }
  return std::string(buffer, result.ptr);
}

// Both schemas define TALVO_DATE(text): SQLite stores dates as automation
// serial numbers, PostgreSQL as timestamps; the literal is the same for both.
std::string SqlDate(DateTime value) {
  RequireStorableDate(value);  // a year beyond four digits is no literal either
  const DateTime::Parts p = value.ToParts();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "TALVO_DATE('%04d-%02d-%02d %02d:%02d:%02d')", p.year,
                p.month, p.day, p.hour, p.minute, p.second);
  return buffer;
}

}  // namespace talvo::db
