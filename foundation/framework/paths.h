// Paths given to the system may use "\" (the suite's pages build them that
// way); the platform's separator is "/".
#pragma once

#include <string>

namespace talvo::framework {

// The path with every "\" turned into the platform's separator.
std::string NativePath(const std::string& path);
// `path` made absolute against `folder` when it is relative.
std::string ResolvePath(const std::string& path, const std::string& folder);

}  // namespace talvo::framework
