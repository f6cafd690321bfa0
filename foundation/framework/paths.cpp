#include "foundation/framework/paths.h"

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
  if (native.is_absolute() || folder.empty()) return native.lexically_normal().string();
  return (std::filesystem::path(folder) / native).lexically_normal().string();
}

}  // namespace talvo::framework
