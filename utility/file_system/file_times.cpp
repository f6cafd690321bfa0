/*
 * Converts between file timestamps and local date/time values through time_t and the C library's
 * local-time rules, to whole seconds in both directions.
 */
#include "utility/file_system/file_times.h"

#include <chrono>
#include <ctime>

namespace talvo::utility {

DateTime LocalDateTime(std::filesystem::file_time_type time) {
  const auto system = std::chrono::file_clock::to_sys(time);
  // floor rounds down, so 12:00:00.9 becomes 12:00:00, and times before the epoch never round up.
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(system));
  std::tm local{};
  localtime_r(&seconds, &local);
  return DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec);
}

std::filesystem::file_time_type FileTime(DateTime local_time) {
  const DateTime::Parts parts = local_time.ToParts();
  std::tm local{};
  local.tm_year = parts.year - 1900;
  local.tm_mon = parts.month - 1;
  local.tm_mday = parts.day;
  local.tm_hour = parts.hour;
  local.tm_min = parts.minute;
  local.tm_sec = parts.second;
  local.tm_isdst = -1;  // as the local rules say for that day
  // mktime reads the fields as local time and normalises any that are out of range.
  const std::time_t seconds = std::mktime(&local);
  return std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(seconds));
}

}  // namespace talvo::utility
