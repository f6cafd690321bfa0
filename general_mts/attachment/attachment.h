// TalvoGeneralMTS.Attachment: files users attach to documents of the suite
// (contracts, RFQs, quotations, ...), at header or line level.
//
// Every attachment is one ATTACHMENT row plus one file in a folder of its
// own (store_paths.h).  The stored FILENAME is "<id>_<uploaded name>": a new
// row is first inserted under the bare name, then renamed once the database
// has numbered it.  The primary copy lies in the local store below the
// site's installation folder; the site parameter CENTRALFILESTORAGE adds a
// central copy: 2 in a mirror folder (FILESTORAGEPATH), 3 on an FTP server
// (FTP_SERVER_ADDRESS, FTP_PORT, FTP_USERID, FTP_PASSWORD, FTP_TRANSFERTYPE,
// FTP_PASSIVE, FTP_TIMEOUT); anything else: the local store only.
//
// The class runs in a transaction.  File work is not transactional, so it is
// tied to the transaction's end: files of rows a call deletes are removed
// only once the deletion commits, and files a call created for rows that
// roll back are removed again.  Every path built from caller input must lie
// inside the local store ("<install>/Talvo/FILESTORAGE"); client file names
// are cut to their last name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "foundation/components/component.h"
#include "foundation/data_access/connection.h"
#include "foundation/values/date_time.h"
#include "foundation/values/dictionary.h"

namespace talvo::general_mts {

class Attachment : public Component {
 public:
  const MethodTable& Methods() const override;

  // Records: the public interface.

  // Stores the file of the posted form's field TXT_ATTACHFILE (type code
  // LST_ATTACHMENTTYPE, internal when CHK_INTERNAL is not empty).
  void Upload(int32_t object_type, int32_t header_id, const std::string& install_dir,
              int32_t line_id = 0);
  std::string GetFileName(int32_t object_type, int32_t header_id, int32_t attachment_id,
                          int32_t line_id = 0);
  // id -> (type code or "", internal flag) for attachments of the document
  // and line; other rows are not touched.
  void UpdateBatch(int32_t object_type, int32_t header_id, const DictionaryPtr& details,
                   int32_t line_id = 0);
  void DeleteBatch(int32_t object_type, int32_t header_id, const Variant& attachment_ids,
                   int32_t line_id = 0);
  void SyncFile(int32_t object_type, int32_t header_id, int32_t attachment_id,
                const std::string& file_name, int32_t line_id = 0,
                const Variant& created_on = Variant::Missing());
  int32_t GetAttachmentCount(int32_t object_type, int32_t header_id, int32_t line_id = 0,
                             const Variant& attachment_types = Variant::Missing(),
                             const Variant& internal = Variant::Missing());
  void DeleteDocument(int32_t object_type, int32_t header_id, int32_t line_id = 0);
  void CopyDocument(int32_t object_type, int32_t source_header_id, int32_t target_header_id,
                    int32_t source_line_id = 0, int32_t target_line_id = 0);
  void InsertAttachments(int32_t object_type, int32_t header_id, const Variant& rows);
  Variant GetAttachmentProperties(int32_t attachment_id, const Variant& field_names,
                                  int32_t object_type = 0, int32_t header_id = 0,
                                  int32_t line_id = 0);
  bool CheckIfFolderExists(const std::string& folder_path);
  // "HEADERATTACHMENTS" / "LINEATTACHMENTS" -> (field, attachment) arrays;
  // null when the document has none.
  Variant GetHeaderLineAttachments(int32_t object_type, int32_t header_id, int32_t line_id);

  // Storage.

  // The local folder (with the installation folder) or the relative one.
  std::string GetAttachmentDir(int32_t object_type, int32_t header_id, int32_t attachment_id,
                               bool include_install_dir, int32_t line_id = 0);
  void CopyFileToCentralStorage(int32_t object_type, int32_t header_id, int32_t attachment_id,
                                const std::string& file_name, int32_t line_id = 0);
  void DeleteFileFromCentralStorage(int32_t object_type, int32_t header_id, int32_t attachment_id,
                                    const std::string& file_name, int32_t line_id = 0);
  void CopyFileUsingFileSystem(const std::string& source_folder,
                               const std::string& destination_folder, const std::string& file_name);
  void CopyFileUsingFTP(const std::string& local_folder, const std::string& remote_folder,
                        const std::string& file_name);
  void DeleteFileUsingFileSystem(const std::string& folder);
  void DeleteFileUsingFTP(const std::string& remote_folder, const std::string& file_name);
  void CreateFolder(const std::string& folder_path);
  void CopyFiles(const std::string& source_path, const std::string& destination_path);
  void DeleteFolder(const std::string& folder_path);

 private:
  int32_t Insert(int32_t object_type, int32_t header_id, const std::string& file_name,
                 const std::string& type_code, bool internal, int32_t line_id);
  void Rename(int32_t attachment_id, const std::string& stored_name,
              const db::ConnectionPtr& connection);
  void Delete(int32_t object_type, int32_t header_id, int32_t attachment_id,
              const db::ConnectionPtr& connection, int32_t line_id);
  DateTime GetCreationDate(int32_t attachment_id);
  void SyncDocument(int32_t object_type, int32_t header_id, int32_t line_id);
  // Removes the attachment's local folder and central copy when called;
  // holds everything it needs, so it may run after this object is gone.
  std::function<void()> RemovalWork(int32_t object_type, int32_t header_id, int32_t attachment_id,
                                    const std::string& stored_name, int32_t line_id);

  // The local store's root and an attachment's local folder in it.
  std::filesystem::path StoreRoot();
  std::filesystem::path LocalFolder(int32_t object_type, int32_t header_id, int32_t attachment_id,
                                    int32_t line_id);
  // A caller's path, required to lie inside the local store.
  std::filesystem::path InStore(const std::string& path);
  int32_t StorageMode();
  std::string Parameter(const std::string& name);
};

}  // namespace talvo::general_mts
