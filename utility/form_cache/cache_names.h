// Names of the form cache: its folder, its files and its keys.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/date_time.h"

namespace talvo::utility {

// The cache folder below the installation folder:
// <install>/Talvo/FileStorage/Application/Cache/ (with the final separator).
std::string CacheFolder(const std::string& install_dir);

// A new key: the time of day as "hhmmss".  Two caches started in the same
// second for the same session and container get the same key and so share
// a file; pages start one cache per form and request, so that is accepted
// rather than made unique with state the pages would have to carry.
std::string NewCacheKey(DateTime now);
// Whether a key handed back by a page is one this cache made: six digits.
// Any other text (a path, "..", a wildcard) never reaches a file name.
bool IsCacheKey(const std::string& key);
// Fails clearly for a container identifier that holds a separator or a
// control character, which would put the file elsewhere or break its name.
void CheckContainerId(const std::string& container);

// month, day and year of `today` without leading zeros, "_", session, "_",
// container, "_", key, ".sca" ("352024_987654321_HDR_142503.sca").  The date
// in the name is why a cache is gone after midnight: the same key names
// another file on the next day, so a page that comes back tomorrow starts
// afresh instead of finding a day-old form.
std::string CacheFileName(DateTime today, int32_t session, const std::string& container,
                          const std::string& key);

}  // namespace talvo::utility
