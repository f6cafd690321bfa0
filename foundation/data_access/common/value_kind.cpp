/*
 * Converts values to and from the forms columns store. CoerceForColumn turns empty, null and
 * missing into Null, converts the rest to the column's ValueKind and checks that the result is
 * storable. TimestampText and ParseTimestamp write and read date serials as text down to
 * microseconds, and DoubleText writes a double in its shortest form.
 */
#include "foundation/data_access/value_kind.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/data_access/storable.h"
#include "foundation/errors/failure.h"

namespace talvo::db {

Variant WholeNumber(int64_t value) {
  if (value >= std::numeric_limits<int32_t>::min() &&
      value <= std::numeric_limits<int32_t>::max()) {
    return Variant(static_cast<int32_t>(value));
  }
  // Outside the 32-bit range the value becomes a double: 3000000000 is returned as 3e9, exact up
  // to 2^53.
  return Variant(static_cast<double>(value));
}

namespace {

Variant Converted(const Variant& value, ValueKind kind) {
  switch (kind) {
    case ValueKind::Integer:
      if (value.type() == VarType::Boolean) return Variant(int32_t{value.ToBool() ? 1 : 0});
      if (value.type() == VarType::Double) {
        // Whole doubles beyond 32 bits still fit a 64-bit column.
        double number = value.ToDouble();
        if (number == std::trunc(number)) return value;
      }
      // Fractional doubles and the other types go through ToLong.
      return Variant(value.ToLong());
    case ValueKind::Double:
      return Variant(value.ToDouble());
    case ValueKind::Date:
      return Variant(value.ToDate());
    case ValueKind::Text:
      // Text stays as it is, without a fresh copy being built.
      if (value.type() == VarType::String) return value;
      return Variant(value.ToString());
    case ValueKind::Boolean:
      return Variant(value.ToBool());
    // A kind with no conversion keeps the value unchanged.
    case ValueKind::Other:
      break;
  }
  return value;
}

}  // namespace

Variant CoerceForColumn(const Variant& value, ValueKind kind, std::string_view column) {
  if (value.IsEmpty() || value.IsNull() || value.IsMissing()) return Variant::Null();
  try {
    Variant stored = Converted(value, kind);
    RequireStorable(stored);
    return stored;
  } catch (const Failure& failure) {
    // Keeps the number and source and names the column at the end of the description.
    throw Failure(failure.number(), failure.source(),
                  failure.description() + " (column " + std::string(column) + ")");
  }
}

std::string TimestampText(DateTime value) {
  const double whole = std::trunc(value.serial);
  // The time of day comes from the fraction's magnitude, so it reads the same for negative
  // serials: 0.5 gives 43,200,000,000 micros, which prints as 12:00:00.000000.
  int64_t micros = std::llround(std::fabs(value.serial - whole) * 86400e6);
  double day = whole;
  constexpr int64_t kMicrosPerDay = int64_t{86400} * 1000000;
  if (micros >= kMicrosPerDay) {  // rounding reached the next day
    micros -= kMicrosPerDay;
    // The carry moves away from zero, mirroring the sign of the serial.
    day += value.serial >= 0 ? 1 : -1;
  }
  DateTime::Parts date = DateTime::FromSerial(day).ToParts();
  const int64_t seconds = micros / 1000000;
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06lld", date.year, date.month,
                date.day, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60), static_cast<long long>(micros % 1000000));
  return text;
}

std::optional<DateTime> ParseTimestamp(std::string_view text) {
  // The engine writes its timestamps in one form; whatever follows it (a
  // zone, an era) is not read.
  const std::optional<DateTime::Stamp> stamp = DateTime::ReadStamp(text);
  if (!stamp) return std::nullopt;
  const DateTime::Parts& p = stamp->parts;
  double fraction = 0;
  // When `from_chars` cannot read the fraction, `fraction` stays 0.
  if (!stamp->fraction.empty()) {
    std::from_chars(stamp->fraction.data(), stamp->fraction.data() + stamp->fraction.size(),
                    fraction);
  }
  DateTime date;
  try {
    date = DateTime::FromParts(p.year, p.month, p.day);
  } catch (const Failure&) {
    return std::nullopt;
  }
  const double days = (p.hour * 3600 + p.minute * 60 + p.second + fraction) / 86400.0;
  // The time of day is subtracted for negative serials, as TimestampText reads it from the
  // fraction's magnitude.
  return DateTime::FromSerial(date.serial >= 0 ? date.serial + days : date.serial - days);
}

std::string DoubleText(double value) {
  char text[64];
  // `to_chars` with no format writes the shortest text that reads back to the same double, such as
  // "0.1".
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace talvo::db
