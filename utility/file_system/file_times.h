// File times as local date/time values, the way the pages show them.
#pragma once

#include <filesystem>

#include "foundation/values/date_time.h"

namespace talvo::utility {

// A file time in local time, to the second.
DateTime LocalDateTime(std::filesystem::file_time_type time);
// The file time of a local date/time (to the second).
std::filesystem::file_time_type FileTime(DateTime local);

}  // namespace talvo::utility
