// How a column stores its values, and the conversions between the engines'
// values and Variants that both engines share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/values/variant.h"

namespace talvo::db {

enum class ValueKind { Integer, Double, Date, Text, Boolean, Other };

// A whole number as the system works with it: a 32-bit integer when it fits,
// a double otherwise (a Variant has no 64-bit kind).
Variant WholeNumber(int64_t value);

// The value to store in a column of `kind`: empty becomes null, a boolean
// in an integer column 1 or 0 (flags are stored as 1/0, never -1), text in
// a number or date column is converted by the automation rules (failing with
// a type mismatch that names `column`).  Other kinds keep the value.  A value
// no engine stores faithfully (storable.h) fails, naming `column` too.
Variant CoerceForColumn(const Variant& value, ValueKind kind, std::string_view column);

// "YYYY-MM-DD HH:MM:SS.ffffff": the text form PostgreSQL reads for a
// timestamp, exact to the microsecond.
std::string TimestampText(DateTime value);
// Reads PostgreSQL's ISO timestamp or date output (fractions of a second
// kept); nothing for any other text.
std::optional<DateTime> ParseTimestamp(std::string_view text);

// Shortest text that reads back as the same double, never locale-dependent.
std::string DoubleText(double value);

}  // namespace talvo::db
