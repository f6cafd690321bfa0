/*
 * Wraps a root folder that is checked once at construction, and copies attachment files between it
 * and a local folder. Every relative folder goes through FolderBelow, so it stays below the root,
 * and every copy goes through CopyFileSafely.
 */
#include "general_mts/file_store/mirror_store.h"

#include "foundation/errors/failure.h"
#include "foundation/framework/paths.h"
#include "general_mts/file_store/local_store.h"
#include "general_mts/file_store/store_paths.h"

namespace talvo::general_mts {

MirrorStore::MirrorStore(const std::string& root) {
  // An empty or all-space value has no non-space character, so find_first_not_of returns npos and
  // construction fails.
  if (root.find_first_not_of(" ") == std::string::npos) {
    Raise(76,
          "Path not found: the site parameter FILESTORAGEPATH names no folder, and a mirror "
          "store needs one (set it, or CENTRALFILESTORAGE to a mode without a mirror)");
  }
  root_ = framework::NativePath(root);
  std::error_code error;
  if (!std::filesystem::is_directory(root_, error)) {
    Raise(76, "Path not found: the mirror folder '" + root + "' does not exist");
  }
}

void MirrorStore::Put(const std::filesystem::path& local_folder, const std::string& relative,
                      const std::string& name) const {
  const std::filesystem::path folder = FolderBelow(root_, relative);
  EnsureFolder(folder);
  // The name is checked once on the source side, and the destination reuses the same string.
  CopyFileSafely(local_folder / RequireFileName(name), folder / name);
}

void MirrorStore::Fetch(const std::string& relative, const std::string& name,
                        const std::filesystem::path& local_folder) const {
  const std::filesystem::path folder = FolderBelow(root_, relative);
  EnsureFolder(local_folder);
  // Only the local folder is created. A file missing in the mirror fails inside CopyFileSafely as
  // "File not found".
  CopyFileSafely(folder / RequireFileName(name), local_folder / name);
}

void MirrorStore::RemoveFolder(const std::string& relative) const {
  general_mts::RemoveFolder(FolderBelow(root_, relative));
}

}  // namespace talvo::general_mts
