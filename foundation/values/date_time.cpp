/*
 * Converts between calendar parts and a serial count of days from the kEpochOffset epoch, with the
 * time of day kept as a fraction whose sign follows the day. FromParts validates the parts and
 * builds the serial; ToParts turns it back into parts rounded to the second, and ToIso and HasTime
 * build on ToParts. Parse tries the fixed-position reader ReadStamp first and falls back to sscanf
 * patterns. Clock::Now gives the value held by Clock::Set while one is set and the local time
 * otherwise; the held value is shared and guarded by a mutex.
 */
#include "foundation/values/date_time.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "foundation/errors/failure.h"

namespace talvo {
namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  // January and February move to the end of the previous year so the leap day falls last; doy then
  // counts from March 1.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

// The inverse of DaysFromCivil: it splits the count into 400-year eras of 146097 days and maps
// March-based month indexes 10 and 11 back to January and February.
void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long yy = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// 1899-12-30 is day -25569 counted from 1970-01-01.
constexpr long kEpochOffset = 25569;

bool ValidDate(int y, int m, int d) {
  // Years below 100 or above 9999 are refused, which keeps every accepted year within ToIso's four
  // digits.
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + ((m == 2 && leap) ? 1 : 0);
}

std::mutex clock_mutex;
std::optional<DateTime> fixed_clock;

}  // namespace

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second) {
  if (!ValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59) {
    Raise(err::kTypeMismatch, "Type mismatch: not a valid date");
  }
  const double days = static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffset);
  // Only whole seconds count, so 06:00 gives 0.25; the day before the epoch at that time becomes
  // -1.25, which ToParts splits back into day -1 and 0.25.
  const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
  // Before the epoch the fraction still counts forward from the day's start.
  return DateTime{days >= 0 ? days + fraction : days - fraction};
}

DateTime DateTime::FromSerialChecked(double serial) {
  if (!IsValidSerial(serial)) Raise(err::kOverflow, "Overflow");
  return DateTime{serial};
}

DateTime::Parts DateTime::ToParts() const {
  double whole = std::trunc(serial);
  // The fraction is taken as a magnitude because negative serials hold their time subtracted, the
  // way FromParts builds them.
  double fraction = std::fabs(serial - whole);
  long total_seconds = std::lround(fraction * 86400.0);
  // E.g. a fraction of 0.999999 is 86399.9 seconds, which rounds to 86400, so it is carried into
  // the whole-day part and the time is reset to midnight.
  if (total_seconds >= 86400) {  // rounding reached the next day
    total_seconds = 0;
    whole += serial >= 0 ? 1 : -1;
  }
  Parts p{};
  CivilFromDays(static_cast<long>(whole) - kEpochOffset, p.year, p.month, p.day);
  p.hour = static_cast<int>(total_seconds / 3600);
  p.minute = static_cast<int>(total_seconds / 60 % 60);
  p.second = static_cast<int>(total_seconds % 60);
  return p;
}

DateTime DateTime::DateOnly() const {
  // Truncation drops the time toward zero; e.g. -1.25 becomes -1, midnight of that same day.
  return DateTime{std::trunc(serial)};
}

bool DateTime::HasTime() const {
  Parts p = ToParts();
  return p.hour != 0 || p.minute != 0 || p.second != 0;
}

std::string DateTime::ToIso() const {
  Parts p = ToParts();
  char buf[32];
  // A midnight time is left out, so a date-only value prints as YYYY-MM-DD and any other value
  // adds hh:mm:ss.
  if (p.hour == 0 && p.minute == 0 && p.second == 0) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
  }
  return buf;
}

namespace {

// `count` decimal digits at `at`, or -1.
int FixedDigits(std::string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool CharAt(std::string_view text, size_t at, char wanted) {
  return at < text.size() && text[at] == wanted;
}

}  // namespace

// Reads only fixed positions: YYYY-MM-DD, then optionally a space or T followed by hh:mm:ss and a
// dot with any digits. The unread remainder goes to `rest`, and no range is checked here.
std::optional<DateTime::Stamp> DateTime::ReadStamp(std::string_view text) {
  Stamp stamp;
  Parts& p = stamp.parts;
  p.year = FixedDigits(text, 0, 4);
  p.month = FixedDigits(text, 5, 2);
  p.day = FixedDigits(text, 8, 2);
  if (p.year < 0 || p.month < 0 || p.day < 0 || !CharAt(text, 4, '-') || !CharAt(text, 7, '-')) {
    return std::nullopt;
  }
  size_t end = 10;
  if (CharAt(text, 10, ' ') || CharAt(text, 10, 'T')) {
    p.hour = FixedDigits(text, 11, 2);
    p.minute = FixedDigits(text, 14, 2);
    p.second = FixedDigits(text, 17, 2);
    if (p.hour < 0 || p.minute < 0 || p.second < 0 || !CharAt(text, 13, ':') ||
        !CharAt(text, 16, ':')) {
      return std::nullopt;
    }
    end = 19;
    if (CharAt(text, end, '.')) {
      size_t digits = end + 1;
      while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
      stamp.fraction = text.substr(end, digits - end);
      end = digits;
    }
  }
  stamp.rest = text.substr(end);
  return stamp;
}

std::optional<DateTime> DateTime::Parse(const std::string& text) {
  std::string_view trimmed(text);
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  if (auto stamp = ReadStamp(trimmed)) {
    std::string_view rest = stamp->rest;
    // True only when ReadStamp consumed more than the ten date characters, i.e. read a time; a Z
    // is accepted only after a time.
    const bool has_time = rest.size() < trimmed.size() - 10;
    if (has_time && !rest.empty() && rest.front() == 'Z') rest.remove_prefix(1);  // UTC marker
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const Parts& p = stamp->parts;
    // Anything else takes the general road below, which reads it alike.
    if (rest.empty() && ValidDate(p.year, p.month, p.day) && p.hour <= 23 && p.minute <= 59 &&
        p.second <= 59) {
      return FromParts(p.year, p.month, p.day, p.hour, p.minute, p.second);
    }
  }
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  int consumed = 0;
  const char* t = text.c_str();
  while (*t == ' ') ++t;
  bool matched = false;
  // The fallback accepts YYYY-MM-DD and month-first MM/DD/YYYY, with %n recording where the date
  // ended; %2d also takes one-digit fields the fixed reader refused.
  if (std::sscanf(t, "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) == 3) {
    matched = true;
  } else if (std::sscanf(t, "%2d/%2d/%4d%n", &mo, &d, &y, &consumed) == 3) {
    matched = true;
  }
  if (!matched) return std::nullopt;
  const char* rest = t + consumed;
  if (*rest == ' ' || *rest == 'T') {
    int used = 0;
    // Seconds may be left out; the hh:mm form sets s to 0 before its scan.
    if (std::sscanf(rest + 1, "%2d:%2d:%2d%n", &h, &mi, &s, &used) == 3 ||
        (s = 0, std::sscanf(rest + 1, "%2d:%2d%n", &h, &mi, &used) == 2)) {
      rest += 1 + used;
      // Fractions of a second and a trailing zone marker are dropped.
      if (*rest == '.') {
        ++rest;
        while (*rest >= '0' && *rest <= '9') ++rest;
      }
      if (*rest == 'Z') ++rest;
    } else {
      return std::nullopt;
    }
  }
  while (*rest == ' ') ++rest;
  // Any text left after the date, time, fraction, zone marker and spaces makes the whole parse
  // fail rather than being ignored.
  if (*rest != '\0') return std::nullopt;
  // Invalid dates and too-large times give nullopt here rather than reaching the failure in
  // FromParts.
  if (!ValidDate(y, mo, d) || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return FromParts(y, mo, d, h, mi, s);
}

DateTime Clock::Now() {
  {
    std::lock_guard<std::mutex> lock(clock_mutex);
    // A time held through Clock::Set wins over the system clock; the lock covers only this read.
    if (fixed_clock) return *fixed_clock;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec);
}

void Clock::Set(std::optional<DateTime> fixed) {
  std::lock_guard<std::mutex> lock(clock_mutex);
  // Passing nullopt makes Now return the real local time again.
  fixed_clock = fixed;
}

}  // namespace talvo
