// Locale-dependent date and time texts from ICU, selected by a numeric
// locale identifier (LCID) of the kind the suite's users carry (1033
// English (United States), 1031 German, 1036 French, 1041 Japanese, ...).
//
// Short dates follow ICU's short date pattern of the locale with the year
// written in full (ICU often abbreviates it to two digits, the suite's
// pages read four), except for the locales of the override table in
// locale_texts.cpp, whose pages expect another order or separator.  Digits
// are always Latin (0-9), whatever the locale's own numbering, since pages
// parse these texts back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/values/date_time.h"

namespace talvo::utility {

// Failure of a locale identifier ICU does not know (invalid procedure call).
[[noreturn]] void UnknownLocale(int32_t lcid);

// The ICU locale name ("en_US") of an LCID; nothing when ICU knows none.
std::optional<std::string> LocaleName(int32_t lcid);

// The short date pattern used for the locale (an ICU pattern such as
// "M/d/yyyy"); fails for an unknown locale.
std::string ShortDatePattern(int32_t lcid);
// The day of `date` in the locale's short date form; fails for an unknown
// locale.
std::string ShortDateText(DateTime date, int32_t lcid);
// The time of day of `date` as two-digit hour (00-23), ":" and two-digit
// minute, whatever the locale's own separator.
std::string TimeText(DateTime date, int32_t lcid);
// The separator between hour and minute in the locale's short time
// pattern; nothing for an unknown locale.
std::optional<std::string> TimeSeparator(int32_t lcid);

}  // namespace talvo::utility
