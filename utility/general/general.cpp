/*
 * The scriptable General component: each public method runs its body through Guard under its
 * qualified name and hands the work to the locale and time helpers or to the small functions
 * below. Form fields are joined before they are checked or returned, dates are built from the
 * locale's short date and a fixed "HH:mm" time, and comparisons look at day and minute only.
 * Methods() maps each script name, its argument count and parameter names to a lambda that
 * converts the Variant arguments and wraps the result. No state is kept between calls.
 */
#include "utility/general/general.h"

#include <algorithm>

#include "foundation/errors/error_handler.h"
#include "foundation/errors/failure.h"
#include "foundation/values/text.h"
#include "utility/general/locale_texts.h"
#include "utility/general/time_text.h"

namespace talvo::utility {
namespace {

// Concatenates every value the form holds under the name, in the order Values returns them; values
// "12" and "34" give "1234".
std::string JoinedValues(const PostedForm& form, const std::string& name) {
  std::string joined;
  for (const std::string& value : form.Values(name)) joined += value;
  return joined;
}

// Characters, not bytes: a UTF-8 continuation byte starts none.
int64_t CharacterCount(const std::string& text) {
  // For "é" (bytes 0xC3 0xA9) only 0xC3 is counted, since 0xA9 & 0xC0 is 0x80, so the text counts
  // as one character.
  return std::count_if(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// Minutes since midnight; the seconds are dropped.
int MinuteOfDay(talvo::DateTime date) {
  talvo::DateTime::Parts parts = date.ToParts();
  // A time of 14:35:59 gives 14 * 60 + 35 = 875.
  return parts.hour * 60 + parts.minute;
}

// -1, 0 or 1 as the first value's day and minute lie before, at or after
// the second's.
int CompareToMinute(talvo::DateTime first, talvo::DateTime second) {
  // The day is compared first, so on different days the times never matter.
  const double first_day = first.DateOnly().serial;
  const double second_day = second.DateOnly().serial;
  if (first_day != second_day) return first_day < second_day ? -1 : 1;
  const int first_minute = MinuteOfDay(first);
  const int second_minute = MinuteOfDay(second);
  // On the same day, 10:15:59 and 10:15:00 both give 615 and compare as equal.
  return first_minute == second_minute ? 0 : (first_minute < second_minute ? -1 : 1);
}

}  // namespace

bool General::CheckForDelimiters(const std::string& text) {
  return Guard("TalvoUtility.General.CheckForDelimiters", [&] {
    // The text is upper-cased before the search, so "#nrd#" matches as well.
    return text.find('|') != std::string::npos ||
           UpperCase(text).find("#NRD#") != std::string::npos;
  });
}

std::string General::GetFormVariable(const PostedForm& form, const std::string& name) {
  return Guard("TalvoUtility.General.GetFormVariable", [&] { return JoinedValues(form, name); });
}

bool General::ValidateFormVarForLength(const PostedForm& form, const std::string& name,
                                       int32_t length) {
  // The limit counts characters: "ÄÖ" is four bytes but two characters and passes a length of 2; a
  // negative length never passes.
  return Guard("TalvoUtility.General.ValidateFormVarForLength",
               [&] { return CharacterCount(JoinedValues(form, name)) <= length; });
}

std::string General::DateTime(talvo::DateTime date, int32_t locale_id, bool with_time) {
  return Guard("TalvoUtility.General.DateTime", [&] {
    std::string text = ShortDateText(date, locale_id);
    // Removes every blank, so a pattern such as "d. M. yyyy" yields a text with no blanks.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    // TimeText always uses ":" whatever the locale's separator; the time is trimmed before the
    // joining blank is added.
    if (with_time) text += " " + std::string(TrimSpaces(TimeText(date, locale_id)));
    return text;
  });
}

Variant General::getValidTimeString(const Variant& time_text, int32_t locale_id) {
  return Guard("TalvoUtility.General.getValidTimeString", [&] {
    const std::string text = time_text.ToString();
    // An empty text has no hour part at all; the caller learns that it
    // passed nothing rather than getting Null as for a mistyped time.
    if (text.empty()) Raise(err::kSubscriptOutOfRange, "Subscript out of range: no time given");
    // An unknown locale must fail here: GetTimeSeparator would return the empty text, and with an
    // empty separator the whole text would be read as an hour.
    if (!LocaleName(locale_id)) UnknownLocale(locale_id);
    std::optional<std::string> valid = ValidTimeText(text, GetTimeSeparator(locale_id));
    // With ":" the text "7" gives "07:00" and "25" gives Null.
    return valid ? Variant(*valid) : Variant::Null();
  });
}

std::string General::GetTimeSeparator(int32_t locale_id) {
  return Guard("TalvoUtility.General.GetTimeSeparator",
               [&] { return GetUserLocaleInfoW(locale_id); });
}

std::string General::GetUserLocaleInfoW(int32_t locale_id) {
  // An unknown locale gives the empty text here rather than a failure.
  return Guard("TalvoUtility.General.GetUserLocaleInfoW",
               [&] { return TimeSeparator(locale_id).value_or(std::string()); });
}

bool General::IsDateTime1OnOrBeforeDateTime2(talvo::DateTime first, talvo::DateTime second) {
  // Equal minutes count as on or before, so 10:15:30 against 10:15:00 gives true both ways.
  return Guard("TalvoUtility.General.IsDateTime1OnOrBeforeDateTime2",
               [&] { return CompareToMinute(first, second) <= 0; });
}

bool General::IsDateTime1OnOrAfterDateTime2(talvo::DateTime first, talvo::DateTime second) {
  return Guard("TalvoUtility.General.IsDateTime1OnOrAfterDateTime2",
               [&] { return CompareToMinute(first, second) >= 0; });
}

std::string General::GetNordeIdentifier() {
  return Guard("TalvoUtility.General.GetNordeIdentifier", [] { return GetNordeAppIdentifier(); });
}

std::string General::GetTalvoIdentifier() {
  return Guard("TalvoUtility.General.GetTalvoIdentifier",
               [] { return GetApplicationIdentifier(); });
}

const MethodTable& General::Methods() const {
  // The table is built once, on the first call, and shared by every instance.
  static const MethodTable table = [] {
    MethodTable t;
    t.Add<General>("CheckForDelimiters", 1, {"i_sString"}, [](General& self, Arguments& a) {
      return Variant(self.CheckForDelimiters(a[0].ToString()));
    });
    t.Add<General>("GetFormVariable", 2, {"i_vRequestForm", "i_sVariableName"},
                   [](General& self, Arguments& a) {
                     PostedFormPtr form = PostedForm::FromVariant(a[0]);
                     return Variant(self.GetFormVariable(*form, a[1].ToString()));
                   });
    t.Add<General>(
        "ValidateFormVarForLength", 3, {"i_vRequestForm", "i_sVariableName", "i_lLength"},
        [](General& self, Arguments& a) {
          PostedFormPtr form = PostedForm::FromVariant(a[0]);
          return Variant(self.ValidateFormVarForLength(*form, a[1].ToString(), a[2].ToLong()));
        });
    t.Add<General>("DateTime", 2, {"i_dDateValue", "i_vLocaleID", "i_bWithTime"},
                   [](General& self, Arguments& a) {
                     // The table requires only two arguments; a missing third argument means no
                     // time.
                     bool with_time = !a[2].IsMissing() && a[2].ToBool();
                     return Variant(self.DateTime(a[0].ToDate(), a[1].ToLong(), with_time));
                   });
    t.Add<General>(
        "getValidTimeString", 2, {"i_vTimeString", "i_vLocaleID"},
        [](General& self, Arguments& a) { return self.getValidTimeString(a[0], a[1].ToLong()); });
    t.Add<General>("GetTimeSeparator", 1, {"i_lLocaleId"}, [](General& self, Arguments& a) {
      return Variant(self.GetTimeSeparator(a[0].ToLong()));
    });
    t.Add<General>(
        "IsDateTime1OnOrBeforeDateTime2", 2, {"iDate1", "iDate2"}, [](General& self, Arguments& a) {
          return Variant(self.IsDateTime1OnOrBeforeDateTime2(a[0].ToDate(), a[1].ToDate()));
        });
    t.Add<General>(
        "IsDateTime1OnOrAfterDateTime2", 2, {"iDate1", "iDate2"}, [](General& self, Arguments& a) {
          return Variant(self.IsDateTime1OnOrAfterDateTime2(a[0].ToDate(), a[1].ToDate()));
        });
    t.Add<General>("GetNordeIdentifier", 0, {},
                   [](General& self, Arguments&) { return Variant(self.GetNordeIdentifier()); });
    t.Add<General>("GetTalvoIdentifier", 0, {},
                   [](General& self, Arguments&) { return Variant(self.GetTalvoIdentifier()); });
    return t;
  }();
  return table;
}

}  // namespace talvo::utility
