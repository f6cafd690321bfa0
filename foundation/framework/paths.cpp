/*
 * Turns path text into the platform's form and tests whether one path lies inside another.
 * ResolvePath builds on NativePath's backslash swap. IsInsideFolder resolves both paths before
 * comparing them element by element.
 */
#include "foundation/framework/paths.h"

#include <algorithm>
#include <filesystem>

namespace talvo::framework {

std::string NativePath(const std::string& path) {
  std::string native(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

std::string ResolvePath(const std::string& path, const std::string& folder) {
  std::filesystem::path native(NativePath(path));
  // ResolvePath("a\\..\\b.txt", "/srv") gives "/srv/b.txt"; with an empty folder a relative path
  // stays relative, only normalised.
  if (native.is_absolute() || folder.empty()) return native.lexically_normal().string();
  return (std::filesystem::path(folder) / native).lexically_normal().string();
}

bool IsInsideFolder(const std::filesystem::path& root, const std::filesystem::path& path) {
  if (root.empty() || path.empty()) return false;
  std::error_code error;
  const std::filesystem::path base = std::filesystem::weakly_canonical(root, error);
  if (error) return false;
  const std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  // The path is inside when every element of the resolved root matches the start of the resolved
  // path.
  auto [base_end, full_at] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
  // A trailing separator leaves an empty last element in `base`.
  return base_end == base.end() || (std::next(base_end) == base.end() && base_end->empty());
}

}  // namespace talvo::framework
