// The central copy kept below a folder (a mounted network share is a folder
// here): the same relative folders as the local store.
#pragma once

#include <filesystem>
#include <string>

namespace talvo::general_mts {

class MirrorStore {
 public:
  // `root`: the FILESTORAGEPATH parameter; it must name an existing folder
  // (a blank one is a fault of the site's configuration, never "anywhere").
  explicit MirrorStore(const std::string& root);

  // Copies local folder + name to the relative folder below the root.
  void Put(const std::filesystem::path& local_folder, const std::string& relative,
           const std::string& name) const;
  // Copies the mirror's file into the local folder (created when missing).
  void Fetch(const std::string& relative, const std::string& name,
             const std::filesystem::path& local_folder) const;
  // Removes the attachment's folder below the root; a missing one is fine.
  void RemoveFolder(const std::string& relative) const;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace talvo::general_mts
