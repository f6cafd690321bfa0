// Where attachment files lie and how they reach the central store.
#include <filesystem>
#include <functional>

#include "foundation/components/component_host.h"
#include "foundation/errors/failure.h"
#include "foundation/framework/paths.h"
#include "general_mts/attachment/attachment.h"
#include "general_mts/attachment/file_work.h"
#include "general_mts/file_store/ftp_transport.h"
#include "general_mts/file_store/local_store.h"
#include "general_mts/file_store/mirror_store.h"
#include "general_mts/file_store/store_paths.h"

namespace talvo::general_mts {
namespace {

namespace fs = std::filesystem;

// StorageMode values the switches below compare with; 0 and every other value fall to their
// default cases, which do nothing, leaving only the local store.
constexpr int32_t kMirror = 2;  // ECentralFileStorage NetworkFileSystem
constexpr int32_t kFtp = 3;     // ECentralFileStorage FileTransferProtocol

// An empty folder becomes "/"; "a/b" becomes "a/b/", and "a/b/" stays as it is.
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// A folder as "<path>/", the form the folder texts of this class take.
std::string FolderText(const fs::path& folder) {
  return WithSlash(folder.string());
}

}  // namespace

// Reads one site parameter by name through the parameter component and returns its text.
std::string Attachment::Parameter(const std::string& name) {
  ObjectPtr parameters = GetComponent("TalvoUtility.Parameter");
  return CallByName(parameters, "GetParameter", {Variant(name)}).ToString();
}

int32_t Attachment::StorageMode() {
  const std::string mode = Parameter("CENTRALFILESTORAGE");
  // A site that never set the parameter keeps the local store only; a
  // text that is no number is a fault of the site and fails.
  if (mode.find_first_not_of(' ') == std::string::npos) return 0;
  // For example, "3" gives kFtp; text that is not a number fails in ToLong.
  return Variant(mode).ToLong();
}

// The install folder from the configuration component, in native form, with the product and file
// store folders appended.
fs::path Attachment::StoreRoot() {
  ObjectPtr configuration = GetComponent("Merex.Configuration");
  const std::string install = CallByName(configuration, "GetInstallDir", {}).ToString();
  return fs::path(framework::NativePath(install)) / kProductFolder / kFileStoreFolder;
}

fs::path Attachment::LocalFolder(int32_t object_type, int32_t header_id, int32_t attachment_id,
                                 int32_t line_id) {
  const fs::path root = StoreRoot();
  const std::string relative = RelativeFolder({object_type, header_id, attachment_id, line_id});
  // The relative folder starts with the store's own two folders.
  return FolderBelow(root.parent_path().parent_path(), relative);
}

// Converts a caller's path to native form and requires it to lie inside StoreRoot; every public
// folder operation below passes its paths through here before touching the disk.
fs::path Attachment::InStore(const std::string& path) {
  const fs::path native = framework::NativePath(path);
  RequireInside(StoreRoot(), native);
  return native;
}

std::string Attachment::GetAttachmentDir(int32_t object_type, int32_t header_id,
                                         int32_t attachment_id, bool include_install_dir,
                                         int32_t line_id) {
  return Guard("TalvoGeneralMTS.Attachment.GetAttachmentDir", [&] {
    // Without the install folder, the relative folder text is returned unchanged; with it, the
    // absolute local folder with a trailing slash.
    if (!include_install_dir) {
      return RelativeFolder({object_type, header_id, attachment_id, line_id});
    }
    return FolderText(LocalFolder(object_type, header_id, attachment_id, line_id));
  });
}

bool Attachment::CheckIfFolderExists(const std::string& folder_path) {
  return Guard("TalvoGeneralMTS.Attachment.CheckIfFolderExists", [&] {
    // The error code keeps a missing or unreadable folder at false instead of throwing; a path
    // outside the store still fails in InStore.
    std::error_code ignored;
    return fs::is_directory(InStore(folder_path), ignored);
  });
}

void Attachment::CreateFolder(const std::string& folder_path) {
  Guard("TalvoGeneralMTS.Attachment.CreateFolder", [&] { EnsureFolder(InStore(folder_path)); });
}

void Attachment::CopyFiles(const std::string& source_path, const std::string& destination_path) {
  Guard("TalvoGeneralMTS.Attachment.CopyFiles", [&] {
    const fs::path source = InStore(source_path);
    const fs::path destination = InStore(destination_path);
    // The destination's last part is checked as a file name before any copy.
    RequireFileName(destination.filename().string());
    std::error_code ignored;
    // A missing source copies nothing, as the callers expect.
    if (fs::is_regular_file(source, ignored)) CopyFileSafely(source, destination);
  });
}

void Attachment::DeleteFolder(const std::string& folder_path) {
  Guard("TalvoGeneralMTS.Attachment.DeleteFolder", [&] {
    const fs::path folder = InStore(folder_path);
    // The store's own root never goes with one attachment.
    if (fs::weakly_canonical(folder) == fs::weakly_canonical(StoreRoot())) {
      Raise(err::kPermissionDenied, "Permission denied: the attachment store itself");
    }
    RemoveFolder(folder);
  });
}

void Attachment::CopyFileUsingFileSystem(const std::string& source_folder,
                                         const std::string& destination_folder,
                                         const std::string& file_name) {
  Guard("TalvoGeneralMTS.Attachment.CopyFileUsingFileSystem", [&] {
    // One side is the local store, the other the mirror folder.
    const MirrorStore mirror(Parameter("FILESTORAGEPATH"));
    // A path inside the local store passes as is; any other path must lie inside the mirror root,
    // so the copy may run in either direction.
    auto checked = [&](const std::string& folder) {
      const fs::path native = framework::NativePath(folder);
      if (!framework::IsInsideFolder(StoreRoot(), native)) RequireInside(mirror.root(), native);
      return native;
    };
    const fs::path source = checked(source_folder);
    const fs::path destination = checked(destination_folder);
    // The destination folder is created first so that the copy has somewhere to land.
    EnsureFolder(destination);
    // The name is checked once, and the same name is used on both sides.
    CopyFileSafely(source / RequireFileName(file_name), destination / file_name);
  });
}

void Attachment::DeleteFileUsingFileSystem(const std::string& folder) {
  Guard("TalvoGeneralMTS.Attachment.DeleteFileUsingFileSystem", [&] {
    const fs::path mirror = MirrorStore(Parameter("FILESTORAGEPATH")).root();
    const fs::path native = framework::NativePath(folder);
    // Only folders below the mirror root may be removed, and never the mirror root itself.
    RequireInside(mirror, native);
    if (fs::weakly_canonical(native) == fs::weakly_canonical(mirror)) {
      Raise(err::kPermissionDenied, "Permission denied: the mirror folder itself");
    }
    RemoveFolder(native);
  });
}

void Attachment::CopyFileUsingFTP(const std::string& local_folder, const std::string& remote_folder,
                                  const std::string& file_name) {
  Guard("TalvoGeneralMTS.Attachment.CopyFileUsingFTP", [&] {
    const fs::path local = InStore(local_folder);
    // Settings are read afresh for each call, and constructing the session already checks the
    // login before Put runs.
    FtpSession session(ReadFtpSettings([&](const std::string& name) { return Parameter(name); }));
    session.Put(local, remote_folder, file_name);
  });
}

void Attachment::DeleteFileUsingFTP(const std::string& remote_folder,
                                    const std::string& file_name) {
  Guard("TalvoGeneralMTS.Attachment.DeleteFileUsingFTP", [&] {
    FtpSession session(ReadFtpSettings([&](const std::string& name) { return Parameter(name); }));
    // The file goes first so that the folder removal that follows can find the folder empty.
    session.DeleteFile(remote_folder, file_name);
    session.RemoveFolder(remote_folder);
  });
}

void Attachment::CopyFileToCentralStorage(int32_t object_type, int32_t header_id,
                                          int32_t attachment_id, const std::string& file_name,
                                          int32_t line_id) {
  Guard("TalvoGeneralMTS.Attachment.CopyFileToCentralStorage", [&] {
    const fs::path local = LocalFolder(object_type, header_id, attachment_id, line_id);
    const std::string relative = RelativeFolder({object_type, header_id, attachment_id, line_id});
    // In mirror mode the copy goes through MirrorStore; in FTP mode it goes through
    // CopyFileUsingFTP, which checks the local folder again through InStore; in any other mode
    // nothing leaves the local store.
    switch (StorageMode()) {
      case kMirror:
        MirrorStore(Parameter("FILESTORAGEPATH")).Put(local, relative, file_name);
        break;
      case kFtp:
        CopyFileUsingFTP(FolderText(local), relative, file_name);
        break;
      default:
        break;
    }
  });
}

void Attachment::DeleteFileFromCentralStorage(int32_t object_type, int32_t header_id,
                                              int32_t attachment_id, const std::string& file_name,
                                              int32_t line_id) {
  Guard("TalvoGeneralMTS.Attachment.DeleteFileFromCentralStorage", [&] {
    const std::string relative = RelativeFolder({object_type, header_id, attachment_id, line_id});
    switch (StorageMode()) {
      case kMirror:
        // In mirror mode the whole relative folder is removed, while in FTP mode the file is
        // deleted by name and then the folder.
        MirrorStore(Parameter("FILESTORAGEPATH")).RemoveFolder(relative);
        break;
      case kFtp:
        DeleteFileUsingFTP(relative, file_name);
        break;
      default:
        break;
    }
  });
}

void Attachment::SyncFile(int32_t object_type, int32_t header_id, int32_t attachment_id,
                          const std::string& file_name, int32_t line_id,
                          const Variant& created_on) {
  Guard("TalvoGeneralMTS.Attachment.SyncFile", [&] {
    const fs::path local = LocalFolder(object_type, header_id, attachment_id, line_id);
    const fs::path file = local / RequireFileName(file_name);
    std::error_code error;
    // A missing local file, or one whose status cannot be read, is always fetched; the error code
    // only keeps the check from throwing.
    bool fetch = !fs::is_regular_file(file, error);
    if (!fetch) {
      // An absent creation date is looked up by attachment id; otherwise the given one is used.
      const DateTime created = created_on.IsMissing() || created_on.IsEmpty() || created_on.IsNull()
                                   ? GetCreationDate(attachment_id)
                                   : created_on.ToDate();
      ObjectPtr files = GetComponent("TalvoUtility.FileSystem");
      const DateTime modified =
          CallByName(files, "GetFileModificationDate", {Variant(file.string())}).ToDate();
      // A local file modified before the attachment was created is stale: modified serial 45000.2
      // against created 45000.5 fetches, while 45000.7 keeps the local copy.
      fetch = modified.serial < created.serial;
    }
    // A present, current local file needs no central store at all.
    if (!fetch) return;
    const std::string relative = RelativeFolder({object_type, header_id, attachment_id, line_id});
    switch (StorageMode()) {
      case kMirror:
        MirrorStore(Parameter("FILESTORAGEPATH")).Fetch(relative, file_name, local);
        break;
      case kFtp: {
        FtpSession session(
            ReadFtpSettings([&](const std::string& name) { return Parameter(name); }));
        session.Get(relative, file_name, local);
        break;
      }
      default:
        break;
    }
  });
}

std::function<void()> Attachment::RemovalWork(int32_t object_type, int32_t header_id,
                                              int32_t attachment_id, const std::string& stored_name,
                                              int32_t line_id) {
  // Paths, mode and store settings are all read here, while this object exists, so the returned
  // work needs nothing from it.
  const fs::path local = LocalFolder(object_type, header_id, attachment_id, line_id);
  const std::string relative = RelativeFolder({object_type, header_id, attachment_id, line_id});
  const int32_t mode = StorageMode();
  // Only the settings of the active mode are read; the others stay empty or default.
  const std::string mirror = mode == kMirror ? Parameter("FILESTORAGEPATH") : std::string();
  FtpSettings ftp;
  if (mode == kFtp) ftp = ReadFtpSettings([&](const std::string& name) { return Parameter(name); });
  // Holds its own settings: it runs when the transaction ends, perhaps
  // after this object is gone.
  return [local, relative, mode, mirror, ftp, stored_name] {
    // The local folder goes in every mode, then the central copy of the mirror or FTP mode.
    RemoveFolder(local);
    if (mode == kMirror) MirrorStore(mirror).RemoveFolder(relative);
    if (mode == kFtp) {
      FtpSession session(ftp);
      // The file is deleted by name before its folder so that the folder can be removed.
      session.DeleteFile(relative, stored_name);
      session.RemoveFolder(relative);
    }
  };
}

}  // namespace talvo::general_mts
