// Paths given to the system may use "\" (the suite's pages build them that
// way); the platform's separator is "/".
#pragma once

#include <filesystem>
#include <string>

namespace talvo::framework {

// The site's file store, where attachment files live, is
// <installDir>/Talvo/FILESTORAGE; a mirror or FTP server holds the same
// folders below its own root.
inline constexpr const char* kProductFolder = "Talvo";
inline constexpr const char* kFileStoreFolder = "FILESTORAGE";

// The path with every "\" turned into the platform's separator.
std::string NativePath(const std::string& path);
// `path` made absolute against `folder` when it is relative.
std::string ResolvePath(const std::string& path, const std::string& folder);

// Whether `path`, with ".." and symbolic links resolved, is `root` or lies
// below it.  An empty root holds nothing: a folder setting left empty must
// never mean "anywhere".
bool IsInsideFolder(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace talvo::framework
