#include "utility/general/locale_texts.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uloc.h>

#include <array>
#include <memory>

#include "foundation/errors/failure.h"

namespace talvo::utility {
namespace {

// Locales whose pages expect a short date that ICU's pattern, even with
// the year widened, does not give.  One place, each with a test
// (tests/utility_general_test.cpp).
struct ShortDateOverride {
  int32_t lcid;
  const char* pattern;
};
constexpr std::array<ShortDateOverride, 3> kShortDateOverrides{{
    {1043, "d-M-yyyy"},    // Dutch (Netherlands): ICU "dd-MM-y"
    {3082, "dd/MM/yyyy"},  // Spanish (Spain): ICU "d/M/yy"
    {1042, "yyyy-MM-dd"},  // Korean: ICU "yy. M. d."
}};

icu::Locale IcuLocale(int32_t lcid) {
  std::optional<std::string> name = LocaleName(lcid);
  if (!name) UnknownLocale(lcid);
  icu::Locale locale(name->c_str());
  UErrorCode status = U_ZERO_ERROR;
  locale.setKeywordValue("numbers", "latn", status);
  return locale;
}

std::string Utf8(const icu::UnicodeString& text) {
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

[[noreturn]] void IcuFailure(const char* what, UErrorCode status) {
  Raise(err::kInvalidProcedureCall,
        std::string("The locale services failed to ") + what + ": " + u_errorName(status));
}

// A run of two "y" is a two-digit year; any other run is the full year.
std::string WidenYear(const std::string& pattern) {
  std::string widened;
  bool quoted = false;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '\'') quoted = !quoted;
    if (quoted || pattern[i] != 'y') {
      widened += pattern[i++];
      continue;
    }
    size_t run = pattern.find_first_not_of('y', i);
    if (run == std::string::npos) run = pattern.size();
    widened += (run - i == 2) ? "yyyy" : pattern.substr(i, run - i);
    i = run;
  }
  return widened;
}

std::string IcuShortPattern(icu::DateFormat::EStyle style, bool date, const icu::Locale& locale) {
  std::unique_ptr<icu::DateFormat> format(date
                                              ? icu::DateFormat::createDateInstance(style, locale)
                                              : icu::DateFormat::createTimeInstance(style, locale));
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  if (!simple) Raise(err::kInvalidProcedureCall, "The locale services have no date pattern");
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return Utf8(pattern);
}

// Milliseconds since 1970-01-01 of the date's calendar parts, in the
// proleptic Gregorian calendar the date type uses.
UDate UDateOf(DateTime date) {
  DateTime::Parts p = date.ToParts();
  // Days from civil (Howard Hinnant's algorithm).
  const int64_t y = p.year - (p.month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (p.month + (p.month > 2 ? -3 : 9)) + 2) / 5 + p.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe - 719468;
  const int64_t seconds = days * 86400 + p.hour * 3600 + p.minute * 60 + p.second;
  return static_cast<UDate>(seconds) * 1000.0;
}

std::string Format(const std::string& pattern, const icu::Locale& locale, DateTime date) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(pattern), locale, status);
  if (U_FAILURE(status)) IcuFailure("read a date pattern", status);
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), locale, status));
  if (U_FAILURE(status)) IcuFailure("create a calendar", status);
  // ICU switches to the Julian calendar before 1582; the date type does not.
  if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(calendar.get())) {
    gregorian->setGregorianChange(-8.64e15, status);
  }
  format.adoptCalendar(calendar.release());
  icu::UnicodeString text;
  format.format(UDateOf(date), text);
  return Utf8(text);
}

}  // namespace

void UnknownLocale(int32_t lcid) {
  Raise(err::kInvalidProcedureCall,
        "The locale identifier " + std::to_string(lcid) + " is not known to the locale services");
}

std::optional<std::string> LocaleName(int32_t lcid) {
  if (lcid <= 0) return std::nullopt;  // 0 is ICU's root locale, no user's
  char name[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = uloc_getLocaleForLCID(static_cast<uint32_t>(lcid), name, sizeof name, &status);
  if (U_FAILURE(status) || length <= 0) return std::nullopt;
  return std::string(name, static_cast<size_t>(length));
}

std::string ShortDatePattern(int32_t lcid) {
  icu::Locale locale = IcuLocale(lcid);
  for (const ShortDateOverride& entry : kShortDateOverrides) {
    if (entry.lcid == lcid) return entry.pattern;
  }
  return WidenYear(IcuShortPattern(icu::DateFormat::kShort, true, locale));
}

std::string ShortDateText(DateTime date, int32_t lcid) {
  return Format(ShortDatePattern(lcid), IcuLocale(lcid), date);
}

std::string TimeText(DateTime date, int32_t lcid) {
  return Format("HH':'mm", IcuLocale(lcid), date);
}

std::optional<std::string> TimeSeparator(int32_t lcid) {
  if (!LocaleName(lcid)) return std::nullopt;
  const std::string pattern = IcuShortPattern(icu::DateFormat::kShort, false, IcuLocale(lcid));
  // The literal between the hour field and the minute field, unquoted.
  size_t hour = pattern.find_first_of("HhKk");
  if (hour == std::string::npos) return std::string();
  size_t after_hour = pattern.find_first_not_of(pattern[hour], hour);
  size_t minute = pattern.find('m', after_hour);
  if (after_hour == std::string::npos || minute == std::string::npos) return std::string();
  std::string separator;
  for (size_t i = after_hour; i < minute; ++i) {
    if (pattern[i] != '\'') separator += pattern[i];
  }
  return separator;
}

}  // namespace talvo::utility
