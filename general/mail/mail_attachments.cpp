/*
 * Turns a list of written attachment paths into file names and contents for mailing. Each path has
 * its backslashes changed to slashes and is resolved to an absolute form. It is refused unless it
 * lies strictly inside one of the given folders, which are resolved the same way, and then it must
 * be an existing regular file. The file is then read whole as binary. Checks and reads run path by
 * path, so the first failing path raises and no list is returned.
 */
#include "general/mail/mail_attachments.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "foundation/errors/failure.h"
#include "foundation/values/safe_array.h"
#include "foundation/values/text.h"

namespace talvo::general {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kFileNotFound = 53;
constexpr int32_t kPermissionDenied = err::kPermissionDenied;

// The suite's pages write Windows-style paths.
std::string PlatformPath(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The name the receiver sees: the last element of the path as written.
std::string FileName(const std::string& path) {
  // Both separators count, because the name is taken from the path as written, before PlatformPath
  // changes it.
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Inside(const fs::path& file, const fs::path& folder) {
  // The comparison is by path element, not by characters. Folder "/srv/mail" does not contain
  // "/srv/mailbox/x" because "mail" and "mailbox" differ. Folder "/srv/mail/" ends in an empty
  // element, which still matches "/srv/mail/a.pdf".
  auto [folder_end, file_end] =
      std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  // A trailing separator leaves an empty last element on the folder.
  return (folder_end == folder.end() || folder_end->empty()) && file_end != file.end();
}

fs::path Resolved(const fs::path& path) {
  std::error_code error;
  // Symbolic links and ".." are resolved for the part of the path that exists, so "folder/../x" is
  // compared as "x". Any error yields an empty path, which AllowedFile refuses.
  fs::path resolved = fs::weakly_canonical(fs::absolute(path), error);
  return error ? fs::path() : resolved;
}

fs::path AllowedFile(const std::string& written, const std::vector<fs::path>& folders) {
  // A blank path raises error 53 before any file system access.
  if (IsBlankText(written)) {
    Raise(kFileNotFound, "File not found: an attachment path is blank");
  }
  const fs::path file = Resolved(PlatformPath(written));
  const bool allowed =
      !file.empty() && std::any_of(folders.begin(), folders.end(), [&](const fs::path& folder) {
        const fs::path root = Resolved(folder);
        return !root.empty() && Inside(file, root);
      });
  if (!allowed) {
    Raise(kPermissionDenied, "Permission denied: '" + written +
                                 "' does not lie in a folder whose files may be mailed "
                                 "(AttachmentFolders of the MAIL settings)");
  }
  std::error_code error;
  // This runs only after the folder check, so a path outside the folders reports permission denied
  // even if it names no file.
  if (!fs::is_regular_file(file, error)) {
    Raise(kFileNotFound, "File not found: the attachment '" + written + "' does not exist");
  }
  return file;
}

std::string ReadBytes(const fs::path& file, const std::string& written) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes;
  // The stream is read until its end as raw bytes, so the content is kept byte for byte.
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    Raise(kFileNotFound, "File not found: the attachment '" + written + "' cannot be read");
  }
  return bytes;
}

}  // namespace

std::vector<MailAttachment> LoadAttachments(const Variant& file_paths,
                                            const std::vector<fs::path>& folders) {
  std::vector<MailAttachment> attachments;
  // A missing, empty or null argument means no attachments, not an error.
  if (file_paths.IsMissing() || file_paths.IsEmpty() || file_paths.IsNull()) return attachments;
  if (!file_paths.IsArray()) {
    Raise(err::kTypeMismatch, "Type mismatch: the attachment paths must be an array");
  }
  const SafeArray& paths = file_paths.AsArray();
  for (int32_t i : paths.Indexes()) {
    const std::string written = paths.At(i).ToString();
    const fs::path file = AllowedFile(written, folders);
    // The receiver sees the last element of the path as written, while the bytes come from the
    // resolved path.
    attachments.push_back({FileName(written), ReadBytes(file, written)});
  }
  return attachments;
}

}  // namespace talvo::general
