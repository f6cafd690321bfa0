/*
 * Builds the names the form cache uses: its folder below the configured installation folder, keys
 * from the time of day, and file names from date, session, container and key. IsCacheKey and
 * CheckContainerId keep text handed in by pages from steering a file name out of that folder.
 */
#include "utility/form_cache/cache_names.h"

#include <cstdio>
#include <filesystem>

#include "foundation/errors/failure.h"
#include "foundation/framework/paths.h"
#include "foundation/values/text.h"
#include "utility/file_system/checked_path.h"

namespace talvo::utility {

std::string CacheFolder(const std::string& install_dir) {
  if (IsBlankText(install_dir)) {
    Raise(err::kInvalidProcedureCall, "The site configuration names no installation folder");
  }
  std::string folder = framework::NativePath(install_dir);
  // The separator joins the fixed tail. lexically_normal then folds "./" and doubled separators
  // and keeps the final "/".
  if (folder.back() != '/') folder += '/';
  folder += "Talvo/FileStorage/Application/Cache/";
  return std::filesystem::path(folder).lexically_normal().string();
}

std::string NewCacheKey(DateTime now) {
  DateTime::Parts parts = now.ToParts();
  char key[16];
  // Two digits per part, so 14:25:03 gives "142503".
  std::snprintf(key, sizeof key, "%02d%02d%02d", parts.hour, parts.minute, parts.second);
  return key;
}

bool IsCacheKey(const std::string& key) {
  if (key.size() != 6) return false;
  for (char c : key) {
    // Only ASCII digits count, and they are not checked as a time, so "999999" is accepted.
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void CheckContainerId(const std::string& container) {
  // The name's other parts are digits, so a container without separators
  // and control characters keeps the file inside the cache folder.
  if (container.empty()) return;
  // "." and ".." pass, because in the file name they sit between "_" characters and form no path
  // step.
  if (!IsValidName(container) && container != "." && container != "..") {
    RefusePath(container, "is no container identifier (a separator or a control character)");
  }
}

std::string CacheFileName(DateTime today, int32_t session, const std::string& container,
                          const std::string& key) {
  DateTime::Parts parts = today.ToParts();
  // Month and day are not zero-padded, so the length of the date part varies.
  return std::to_string(parts.month) + std::to_string(parts.day) + std::to_string(parts.year) +
         "_" + std::to_string(session) + "_" + container + "_" + key + ".sca";
}

}  // namespace talvo::utility
