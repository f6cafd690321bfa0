/*
 * Refuses values the database layer will not store and raises kInvalidProcedureCall with a reason.
 * RequireStorable picks the check by the variant's type.
 */
#include "foundation/data_access/storable.h"

#include <cmath>

#include "foundation/errors/failure.h"

namespace talvo::db {

void RequireStorableText(std::string_view text) {
  // A NUL anywhere in the text is refused, not only at its end.
  if (text.find('\0') != std::string_view::npos) {
    Raise(err::kInvalidProcedureCall, "A text holding a NUL character cannot be stored");
  }
}

void RequireStorableNumber(double value) {
  if (!std::isfinite(value)) {
    Raise(err::kInvalidProcedureCall, "A number that is not finite cannot be stored");
  }
}

void RequireStorableDate(DateTime value) {
  // Validity is as DateTime::IsValid judges it; the message gives the years.
  if (!value.IsValid()) {
    Raise(err::kInvalidProcedureCall, "A date outside the years 100 to 9999 cannot be stored");
  }
}

void RequireStorable(const Variant& value) {
  switch (value.type()) {
    case VarType::String:
      RequireStorableText(value.ToString());
      break;
    case VarType::Double:
      RequireStorableNumber(value.ToDouble());
      break;
    case VarType::Date:
      RequireStorableDate(value.ToDate());
      break;
    // Other types pass unchecked.
    default:
      break;
  }
}

}  // namespace talvo::db
