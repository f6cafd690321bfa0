// Validation of a user-entered time of day ("7", "7:5", "07:30").
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talvo::utility {

// `text` split at every occurrence of `separator`, matched without regard
// to case.  An empty separator does not split: the whole text is the one
// part.  An empty text has no parts.
std::vector<std::string> SplitNoCase(const std::string& text, const std::string& separator);

// The time as "hh" + separator + "mm", or nothing when the text is no time:
// an hour 0-23 alone, or an hour, the separator and a minute 0-59, each
// part one or two digits with blanks around them ignored.  A one-digit
// part gets a leading "0"; an hour alone gets the minute "00".
std::optional<std::string> ValidTimeText(const std::string& text, const std::string& separator);

}  // namespace talvo::utility
