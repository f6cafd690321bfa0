/*
 * Checks names and numbers that callers put into SQL text. A column name is one identifier, or two
 * joined by a single dot. Arrays of names or whole numbers are checked one element at a time and
 * joined into one string. Any element that fails raises kUnsafeSqlArgument, quoting the text or
 * naming the value's type.
 */
#include "foundation/data_access/column_names.h"

#include <cctype>
#include <cmath>

#include "foundation/values/safe_array.h"

namespace talvo::db {
namespace {

bool IsIdentifier(std::string_view part) {
  if (part.empty()) return false;
  // The cast to unsigned char keeps bytes above 127 valid for the <cctype> calls.
  unsigned char first = static_cast<unsigned char>(part[0]);
  if (!std::isalpha(first) && first != '_') return false;
  for (char c : part) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && u != '_') return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

template <class Render>
std::string JoinArray(const Variant& values, std::string_view separator, Render render) {
  const SafeArray& array = values.AsArray();
  std::string joined;
  bool first = true;
  for (const Variant& value : array.elements()) {
    if (!first) joined += separator;
    first = false;
    joined += render(value);
  }
  // An empty array yields an empty string.
  return joined;
}

}  // namespace

bool IsColumnName(std::string_view text) {
  size_t dot = text.find('.');
  // Only the first dot splits, so in "a.b.c" the right part "b.c" holds a dot and fails.
  if (dot == std::string_view::npos) return IsIdentifier(text);
  return IsIdentifier(text.substr(0, dot)) && IsIdentifier(text.substr(dot + 1));
}

std::string CheckedColumnName(const Variant& name) {
  // A non-string becomes empty text, which always fails; its type name then goes into the message.
  std::string text = name.IsString() ? name.ToString() : std::string();
  // Only spaces are trimmed: a tab at either end fails the check.
  std::string_view trimmed = TrimBlanks(text);
  if (!IsColumnName(trimmed)) {
    Raise(kUnsafeSqlArgument, "Invalid procedure call or argument: '" +
                                  (name.IsString() ? text : std::string(name.TypeName())) +
                                  "' is not a column name");
  }
  return std::string(trimmed);
}

std::string JoinColumnNames(const Variant& names, std::string_view separator) {
  return JoinArray(names, separator, [](const Variant& name) { return CheckedColumnName(name); });
}

std::string JoinWholeNumbers(const Variant& numbers, std::string_view separator) {
  return JoinArray(numbers, separator, [](const Variant& value) {
    bool whole = false;
    if (value.IsNumber() || value.IsString()) {
      try {
        double number = value.ToDouble();
        // The 1e15 bound keeps every accepted value exact in a double and short in the buffer
        // below: 3.0 gives "3", while 2.5 and infinity are refused.
        whole = std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 1e15;
      } catch (const Failure&) {
        whole = false;
      }
    }
    if (!whole) {
      std::string shown = value.IsString() ? value.ToString() : std::string(value.TypeName());
      Raise(kUnsafeSqlArgument,
            "Invalid procedure call or argument: '" + shown + "' is not a whole number");
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", value.ToDouble());
    return std::string(buffer);
  });
}

}  // namespace talvo::db
