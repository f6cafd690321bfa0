// Values that neither engine stores as they were given, refused before they
// reach one, the same way on both:
//   text holding a NUL character  PostgreSQL cuts the text there (a bound
//                                 parameter is a C string), SQLite keeps it;
//   NaN and the infinities        SQLite stores NULL, PostgreSQL NaN, and no
//                                 comparison with them holds (limits pass);
//   a date outside the years      outside what the date type holds; SQLite
//   100 to 9999                   would keep the serial, PostgreSQL a
//                                 timestamp no reader can show.
// Each fails with "Invalid procedure call or argument" (5) and says why.
// The literal renderer, the record set's field writes and its batch
// writer all check through these.
#pragma once

#include <string_view>

#include "foundation/values/date_time.h"
#include "foundation/values/variant.h"

namespace talvo::db {

void RequireStorableText(std::string_view text);
void RequireStorableNumber(double value);
void RequireStorableDate(DateTime value);
// The check of the value's own kind (text, double, date); other kinds
// always store faithfully.
void RequireStorable(const Variant& value);

}  // namespace talvo::db
