/*
 * Checks paths and single names before the file services touch them, and turns refusals and system
 * errors into the classic numbered failures. CheckedPath splits the platform-form path at "/" and
 * runs IsValidName on each name, and CheckedName runs it on one name. Both raise through
 * RefusePath with number 52. FileSystemFailure maps a std::error_code onto a number and raises
 * with the path and the system's message.
 */
#include "utility/file_system/checked_path.h"

#include <cerrno>

#include "foundation/errors/failure.h"
#include "foundation/framework/paths.h"

namespace talvo::utility {
namespace fs = std::filesystem;

namespace {
// Classic error numbers raised here; permission denied takes err::kPermissionDenied instead.
constexpr int32_t kBadFileName = 52;
constexpr int32_t kFileNotFound = 53;
constexpr int32_t kFileAlreadyExists = 58;
constexpr int32_t kDiskFull = 61;
constexpr int32_t kPathFileAccessError = 75;
constexpr int32_t kPathNotFound = 76;

bool HasControlCharacter(const std::string& text) {
  for (char c : text) {
    // The unsigned cast keeps bytes of UTF-8 multi-byte characters at 0x80 and above, so non-ASCII
    // names pass; only bytes below 0x20 and DEL count.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}
}  // namespace

void RefusePath(const std::string& path, const std::string& why) {
  Raise(kBadFileName, "Bad file name or number: '" + path + "' " + why);
}

bool IsValidName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && !HasControlCharacter(name) &&
         name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

std::string CheckedName(const std::string& name) {
  if (!IsValidName(name)) {
    RefusePath(name, "is no file name (empty, \".\", \"..\", a separator or a control character)");
  }
  return name;
}

fs::path CheckedPath(const std::string& path) {
  const std::string native = framework::NativePath(path);
  if (native.empty()) RefusePath(path, "is empty");
  // A leading "/" and one trailing "/" stand for the allowed empty end names. For example, "/a/b/"
  // gives begin 1 and end 4, so only "a" and "b" are checked. "/" alone leaves end equal to begin
  // and is refused.
  size_t begin = native.front() == '/' ? 1 : 0;
  size_t end = native.size();
  if (end > begin && native[end - 1] == '/') --end;
  if (end <= begin) RefusePath(path, "names no file or folder");
  while (begin < end) {
    size_t next = native.find('/', begin);
    if (next == std::string::npos || next > end) next = end;
    if (!IsValidName(native.substr(begin, next - begin))) {
      RefusePath(path, "holds an empty name, \".\", \"..\" or a control character");
    }
    begin = next + 1;
  }
  return fs::path(native);
}

void FileSystemFailure(const std::string& what, const fs::path& path,
                       const std::error_code& error) {
  int32_t number = kPathFileAccessError;
  if (error == std::errc::no_such_file_or_directory) {
    // A missing entry means the file (53) when its folder exists or the path has no folder part,
    // otherwise a folder on the way (76).
    number = fs::exists(path.parent_path()) || path.parent_path().empty() ? kFileNotFound
                                                                          : kPathNotFound;
  } else if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
             error == std::errc::read_only_file_system) {
    number = err::kPermissionDenied;
  } else if (error == std::errc::no_space_on_device) {
    number = kDiskFull;
  } else if (error == std::errc::file_exists) {
    number = kFileAlreadyExists;
  }
  Raise(number, what + " '" + path.string() + "': " + error.message());
}

}  // namespace talvo::utility
