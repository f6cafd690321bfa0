// TalvoUtility.General: posted-form fields, delimiter checks, locale date
// and time texts, date-and-time comparisons at minute precision and the two
// application identifiers.  Keeps no state between calls.
#pragma once

#include "foundation/components/component.h"
#include "foundation/values/date_time.h"
#include "utility/posted_form/posted_form.h"

namespace talvo::utility {

class General : public Component {
 public:
  const MethodTable& Methods() const override;

  // True when the text holds "|" or, in any case, "#NRD#": the separators
  // of the delimited texts the pages exchange.
  bool CheckForDelimiters(const std::string& text);
  // The field's values 1 to Count joined without separator ("" when the
  // field was not posted).
  std::string GetFormVariable(const PostedForm& form, const std::string& name);
  // Whether that joined text has at most `length` characters.
  bool ValidateFormVarForLength(const PostedForm& form, const std::string& name, int32_t length);
  // The locale's short date of the day, blanks removed, and with
  // `with_time` a blank and the time as "HH:mm" (24-hour, no seconds).
  std::string DateTime(talvo::DateTime date, int32_t locale_id, bool with_time = false);
  // The time normalised to "hh" + separator + "mm", or Null when the text
  // is no time; fails for an empty text and an unknown locale.
  Variant getValidTimeString(const Variant& time_text, int32_t locale_id);
  // The locale's time separator; the empty text for an unknown locale.
  std::string GetTimeSeparator(int32_t locale_id);
  // Minute precision: seconds never matter.
  bool IsDateTime1OnOrBeforeDateTime2(talvo::DateTime first, talvo::DateTime second);
  bool IsDateTime1OnOrAfterDateTime2(talvo::DateTime first, talvo::DateTime second);
  std::string GetNordeIdentifier();
  std::string GetTalvoIdentifier();

 private:
  std::string GetUserLocaleInfoW(int32_t locale_id);
};

}  // namespace talvo::utility
