// Automation-style date/time: days since 1899-12-30 with the time of day as
// the fraction.  Dates before the epoch follow the automation convention
// (the integer part counts backwards, the fraction still counts forwards).
//
// "Today" and "now" come from one clock that tests can fix, so that expiry,
// reminder and default-date rules are tested at fixed dates.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvo {

struct DateTime {
  double serial = 0.0;

  // The serials of the years 100 to 9999, the range the date type holds:
  // strictly between the day before 0100-01-01 ends (serials before the
  // epoch count their time of day backwards) and 10000-01-01.
  static constexpr double kSerialAbove = -657435.0;
  static constexpr double kSerialBelow = 2958466.0;
  static bool IsValidSerial(double serial) {
    return serial > kSerialAbove && serial < kSerialBelow;  // false for NaN
  }
  bool IsValid() const { return IsValidSerial(serial); }

  // Unchecked: for serials read from storage or computed from valid dates.
  static DateTime FromSerial(double serial) { return DateTime{serial}; }
  // Fails with "Overflow" (6) outside the years 100 to 9999, as converting
  // a number to a date does.
  static DateTime FromSerialChecked(double serial);
  // Fails with a type mismatch for impossible calendar values.
  static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0);

  struct Parts {
    int year, month, day, hour, minute, second;
  };
  Parts ToParts() const;

  // The date without its time of day.
  DateTime DateOnly() const;
  bool HasTime() const;

  // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" when there is a time of day.
  std::string ToIso() const;
  // Accepts "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]", "YYYY-MM-DDTHH:MM[:SS]" and
  // "MM/DD/YYYY[ HH:MM[:SS]]".  Returns nothing when the text is no date.
  static std::optional<DateTime> Parse(const std::string& text);

  // The fixed-width form every engine writes, "YYYY-MM-DD" with an
  // optional "[ T]HH:MM:SS" and an optional fraction of a second, read
  // digit by digit: dates are read by the thousand per listing, and the
  // general parsers above cost a scan per field.  Nothing is checked but
  // the shape; `rest` is the text after the form (after the fraction's
  // digits, which `fraction` holds with their point).
  struct Stamp {
    Parts parts{};
    std::string_view fraction;
    std::string_view rest;
  };
  static std::optional<Stamp> ReadStamp(std::string_view text);

  friend bool operator==(DateTime a, DateTime b) { return a.serial == b.serial; }
  friend bool operator<(DateTime a, DateTime b) { return a.serial < b.serial; }
};

// The system clock, or a fixed instant set by tests and by the program's
// --today option.
class Clock {
 public:
  static DateTime Now();
  static DateTime Today() { return Now().DateOnly(); }
  // Fixes the clock (tests); nullopt returns to the system clock.
  static void Set(std::optional<DateTime> fixed);
};

}  // namespace talvo
