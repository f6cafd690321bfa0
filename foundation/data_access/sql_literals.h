// SQL literal rendering (the engine side of MerexLibrary.Utilities).
//
// Every literal is complete and safe to append after "=" or into a value
// list on both engines:
//   SqlText / SqlString  'text' with every quote doubled; a NUL character
//                        fails (no engine can store it), backslashes and
//                        semicolons stay inside the literal as they are;
//   SqlLong              decimal digits of a 32-bit integer;
//   SqlDouble            the shortest decimal text that reads back as the
//                        same double, never a decimal comma, whatever the
//                        process locale; NaN and the infinities fail;
//   SqlDate              TALVO_DATE('YYYY-MM-DD HH:MM:SS'): a function that
//                        both schemas define, giving the engine's own date
//                        value (so comparison, ordering and "date - n"
//                        arithmetic are the engine's); a date outside the
//                        years 100 to 9999 fails.
// The refusals are those of storable.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/values/date_time.h"

namespace talvo::db {

std::string SqlText(std::string_view text);
std::string SqlString(std::string_view text);
std::string SqlLong(int32_t value);
std::string SqlDouble(double value);
std::string SqlDate(DateTime value);

}  // namespace talvo::db
