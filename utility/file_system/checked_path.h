// Paths and names as the file services accept them.
//
// Callers may write "\" (the suite's pages build paths that way); it is
// the platform's separator here.  Every name along a path must be a real
// name: not empty, not "." or "..", and without control characters, so that
// no path given to the services climbs out of the folder it names (a
// symbolic link the folder itself holds is its owner's choice).  One empty
// name is allowed at each end: a leading one for an absolute path, a
// trailing one for a path written with a final separator.
#pragma once

#include <filesystem>
#include <string>

namespace talvo::utility {

// Failure of a path or name the services refuse (bad file name or number, 52).
[[noreturn]] void RefusePath(const std::string& path, const std::string& why);

// The path in the platform's form; fails for a refused path.
std::filesystem::path CheckedPath(const std::string& path);
// A single name (of a file in a folder): a valid name without separators.
std::string CheckedName(const std::string& name);
// Whether `name` is a valid single name (see the file comment).
bool IsValidName(const std::string& name);

// A failure of the file system, with the classic number for its cause
// (53 file not found, 76 path not found, 70 permission denied, 61 disk full,
// 58 file already exists, else 75 path/file access error).
[[noreturn]] void FileSystemFailure(const std::string& what, const std::filesystem::path& path,
                                    const std::error_code& error);

}  // namespace talvo::utility
