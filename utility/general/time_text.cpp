/*
 * Checks a time of day that a user typed. SplitNoCase cuts the text at the separator,
 * TwoDigitNumber accepts each part only as one or two plain digits, and ValidTimeText checks the
 * hour and minute ranges and pads each part with TwoDigits.
 */
#include "utility/general/time_text.h"

#include "foundation/values/text.h"

namespace talvo::utility {
namespace {

// The part's number when it is one or two digits after trimming blanks.
// Stricter than a numeric check: "7.5", "1e1" or "+7" are not hours.
std::optional<int> TwoDigitNumber(std::string_view part) {
  part = TrimSpaces(part);
  if (part.empty() || part.size() > 2) return std::nullopt;
  int number = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::string TwoDigits(std::string_view part) {
  std::string trimmed(TrimSpaces(part));
  // " 7 " becomes "07"; a two-digit part is kept as trimmed.
  return trimmed.size() == 1 ? "0" + trimmed : trimmed;
}

}  // namespace

std::vector<std::string> SplitNoCase(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  if (separator.empty()) return {text};  // never searches for "": no endless loop
  const std::string upper_text = UpperCase(text);
  const std::string upper_separator = UpperCase(separator);
  size_t start = 0;
  for (size_t found; (found = upper_text.find(upper_separator, start)) != std::string::npos;) {
    // Parts are cut from the original text, so their case is kept; only the search uses the
    // upper-cased copies.
    parts.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::optional<std::string> ValidTimeText(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts = SplitNoCase(text, separator);
  // Two separators, as in "7:30:00", give three parts and no time.
  if (parts.empty() || parts.size() > 2) return std::nullopt;
  std::optional<int> hour = TwoDigitNumber(parts[0]);
  if (!hour || *hour > 23) return std::nullopt;
  // " 7 " with ":" gives "07:00".
  if (parts.size() == 1) return TwoDigits(parts[0]) + separator + "00";
  std::optional<int> minute = TwoDigitNumber(parts[1]);
  if (!minute || *minute > 59) return std::nullopt;
  // "7:5" gives "07:05"; "7:60" was already refused above.
  return TwoDigits(parts[0]) + separator + TwoDigits(parts[1]);
}

}  // namespace talvo::utility
