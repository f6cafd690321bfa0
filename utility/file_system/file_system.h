// TalvoUtility.FileSystem: file and folder operations on the server's file
// system for the attachment component, the form cache and the pages.
// Paths may use "\"; every path and name is checked as checked_path.h
// says before anything is touched.  Keeps no state between calls.
#pragma once

#include "foundation/components/component.h"
#include "foundation/values/date_time.h"

namespace talvo::utility {

class FileSystem : public Component {
 public:
  const MethodTable& Methods() const override;

  bool CheckIfFileExists(const std::string& file_path);
  bool CheckIfFolderExists(const std::string& folder_path);
  // Copies an existing source file over the destination; a missing source
  // is no failure: nothing happens.
  void CopyFiles(const std::string& source_path, const std::string& destination_path);
  // Writes `content` as UTF-16 little-endian text (with its byte order
  // mark, no line end added) to folder + name, creating the folder along
  // its whole path first when it is missing.  `file_name` is a single name.
  void CreateFileWithFolder(const std::string& content, const std::string& folder_path,
                            const std::string& file_name);
  // Creates every missing folder along the path.
  void CreateFolder(const std::string& folder_path);
  // Deletes the file, read-only or not; a missing file is a failure.
  void DeleteFile(const std::string& file_path);
  // Deletes the folder with everything in it; a missing folder is no failure.
  void DeleteFolder(const std::string& folder_path);
  // The file's last modification, in local time; a missing file is a failure.
  talvo::DateTime GetFileModificationDate(const std::string& file_path);
  // Clears the read-only state (gives the owner write permission) and
  // nothing else; a missing file is a failure.
  void MakeFilesWritable(const std::string& file_path);
};

}  // namespace talvo::utility
