/*
 * Does the file-system work of a store: it creates folder chains, copies a file into place and
 * deletes a folder tree, and FileFailure turns each std::error_code into a raised failure. A copy
 * always lands first under a name from PartialName beside its destination and is renamed over it
 * only when complete. On any failure the partial file is removed. The only shared state is the
 * counter inside PartialName.
 */
#include "general_mts/file_store/local_store.h"

#include <unistd.h>

#include <atomic>

#include "foundation/errors/failure.h"

namespace talvo::general_mts {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void FileFailure(const std::string& what, const fs::path& path,
                              const std::error_code& error) {
  // The number starts as the general access number, and a matching condition below replaces it.
  // Each check compares against a portable std::errc condition, so platform-specific codes still
  // match.
  int32_t number = 75;  // path/file access error
  if (error == std::errc::no_such_file_or_directory) number = 53;
  if (error == std::errc::permission_denied || error == std::errc::read_only_file_system ||
      error == std::errc::operation_not_permitted) {
    number = err::kPermissionDenied;
  }
  if (error == std::errc::no_space_on_device) number = 61;
  Raise(number, what + " '" + path.string() + "': " + error.message());
}

}  // namespace

fs::path PartialName(const fs::path& destination) {
  // The process id and this process-wide atomic counter keep names distinct across processes and
  // threads, e.g. destination report.pdf, third call in process 4211 gives report.pdf.part-4211-3.
  static std::atomic<unsigned> counter{0};
  fs::path partial = destination;
  partial += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  return partial;
}

void EnsureFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) FileFailure("The folder could not be created", folder, error);
}

void CopyFileSafely(const fs::path& source, const fs::path& destination) {
  std::error_code error;
  if (!fs::is_regular_file(source, error)) {
    Raise(53, "File not found: '" + source.string() + "'");
  }
  const fs::path partial = PartialName(destination);
  fs::copy_file(source, partial, fs::copy_options::overwrite_existing, error);
  // The rename runs only after a complete copy. It replaces an existing destination within one
  // folder in one step, so a reader sees the old file or the new one.
  if (!error) fs::rename(partial, destination, error);
  if (error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    FileFailure("The file could not be copied to", destination, error);
  }
}

void RemoveFolder(const fs::path& folder) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link still counts as present and is
  // removed. A path that is not there returns without failure.
  if (!fs::exists(fs::symlink_status(folder, error))) return;
  // A link to a folder goes, not what it points at.
  if (fs::is_symlink(fs::symlink_status(folder))) {
    fs::remove(folder, error);
  } else {
    // Read-only contents go too: give the owner write permission first.
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      // The iterator does not descend into linked folders, but is_directory follows links, so
      // links are left out to keep permissions outside the tree untouched.
      if (it->is_directory(error) && !it->is_symlink(error)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
      }
    }
    // Errors from the permission pass are dropped so remove_all still runs, and only its own error
    // is reported.
    error.clear();
    fs::remove_all(folder, error);
  }
  if (error) FileFailure("The folder could not be deleted", folder, error);
}

}  // namespace talvo::general_mts
