// The by-name interface of TalvoGeneralMTS.Attachment, in interface order,
// then the storage operations.
#include "general_mts/attachment/attachment.h"

namespace talvo::general_mts {
namespace {

using Args = Arguments;

// Publishes Attachment's methods by name: each entry pairs a method name and its argument names
// with a lambda that converts the positional Variant arguments and calls the member. Optional
// turns an omitted, empty or null argument into 0, which the record and document methods treat as
// no line or no filter because they test for values above zero; any other value goes through
// ToLong. The table is a function-local static built once by an immediately invoked lambda, so
// every call to Methods returns the same object.
int32_t Optional(const Args::Argument& value) {
  const Variant& given = value;
  return given.IsMissing() || given.IsEmpty() || given.IsNull() ? 0 : given.ToLong();
}

}  // namespace

const MethodTable& Attachment::Methods() const {
  // C++ runs this initialisation once and makes it thread-safe, so concurrent first calls still
  // build a single table.
  static const MethodTable table = [] {
    using A = Attachment;
    MethodTable t;
    t.Add<A>("Upload", 3,
             {"i_nObjectType", "i_lHeaderid", "i_sInstallDir", "i_lLineid", "i_lRevision"},
             [](A& self, Args& a) {
               // The line goes through Optional, so an omitted line gives a header-level upload.
               self.Upload(a[0].ToLong(), a[1].ToLong(), a[2].ToString(), Optional(a[3]));
               return Variant();
             });
    t.Add<A>("GetFileName", 3, {"i_nObjectType", "i_lHeaderid", "i_lAttachmentID", "i_lLineid"},
             [](A& self, Args& a) {
               return Variant(
                   self.GetFileName(a[0].ToLong(), a[1].ToLong(), a[2].ToLong(), Optional(a[3])));
             });
    t.Add<A>("UpdateBatch", 3, {"i_nObjectType", "i_lHeaderid", "i_oDicAttDetails", "i_lLineid"},
             [](A& self, Args& a) {
               // The third argument must be a dictionary from identifier to a [type code,
               // internal] array, as UpdateBatch reads it.
               self.UpdateBatch(a[0].ToLong(), a[1].ToLong(), a[2].AsDictionary(), Optional(a[3]));
               return Variant();
             });
    t.Add<A>("DeleteBatch", 3, {"i_nObjectType", "i_lHeaderid", "i_aAttachmentId", "i_lLineid"},
             [](A& self, Args& a) {
               // The identifier list is passed on as the raw Variant; DeleteBatch expands it
               // itself.
               self.DeleteBatch(a[0].ToLong(), a[1].ToLong(), a[2], Optional(a[3]));
               return Variant();
             });
    t.Add<A>(
        "GetAttachmentDir", 4,
        {"i_nObjectType", "i_lHeaderid", "i_lAttachmentID", "i_bIncludeInstallDir", "i_lLineid"},
        [](A& self, Args& a) {
          // The include flag is converted with ToBool directly; only the line is optional here.
          return Variant(self.GetAttachmentDir(a[0].ToLong(), a[1].ToLong(), a[2].ToLong(),
                                               a[3].ToBool(), Optional(a[4])));
        });
    t.Add<A>("SyncFile", 4,
             {"i_nObjectType", "i_lHeaderid", "i_lAttachmentID", "i_sFileName", "i_lLineid",
              "i_dCreatedOn"},
             [](A& self, Args& a) {
               // The creation date is passed as the raw Variant, so SyncFile receives it
               // unconverted.
               self.SyncFile(a[0].ToLong(), a[1].ToLong(), a[2].ToLong(), a[3].ToString(),
                             Optional(a[4]), a[5]);
               return Variant();
             });
    t.Add<A>("GetAttachmentCount", 2,
             {"i_nObjectType", "i_lHeaderid", "i_lLineid", "i_aAttachmentTypes", "i_bInternal"},
             [](A& self, Args& a) {
               // Types and internal flag stay raw Variants: GetAttachmentCount tells a missing,
               // empty or null flag from a given one, and a types argument that is no array adds
               // no type filter.
               return Variant(self.GetAttachmentCount(a[0].ToLong(), a[1].ToLong(), Optional(a[2]),
                                                      a[3], a[4]));
             });
    t.Add<A>("DeleteDocument", 2, {"i_nObjectType", "i_lHeaderid", "i_lLineid"},
             [](A& self, Args& a) {
               self.DeleteDocument(a[0].ToLong(), a[1].ToLong(), Optional(a[2]));
               return Variant();
             });
    t.Add<A>("CopyDocument", 3,
             {"i_nObjectType", "i_lSourceHeaderId", "i_lTargetHeaderId", "i_lSourceLineId",
              "i_lTargetLineId"},
             [](A& self, Args& a) {
               // Both lines go through Optional, so 0 means the whole document on the source side
               // and keeping each source's line on the target side.
               self.CopyDocument(a[0].ToLong(), a[1].ToLong(), a[2].ToLong(), Optional(a[3]),
                                 Optional(a[4]));
               return Variant();
             });
    t.Add<A>("InsertAttachments", 3, {"i_nObjectType", "i_lHeaderid", "i_aAttValues"},
             [](A& self, Args& a) {
               // The object type is converted and passed, but InsertAttachments files every row
               // under the contract type.
               self.InsertAttachments(a[0].ToLong(), a[1].ToLong(), a[2]);
               return Variant();
             });
    t.Add<A>("GetAttachmentProperties", 2,
             {"i_lAttachmentID", "i_aFieldName", "i_nObjectType", "i_lHeaderid", "i_lLineid"},
             [](A& self, Args& a) {
               // Object type, header and line all go through Optional; with header and line both 0
               // the lookup is by identifier alone.
               return self.GetAttachmentProperties(a[0].ToLong(), a[1], Optional(a[2]),
                                                   Optional(a[3]), Optional(a[4]));
             });
    t.Add<A>("CheckIfFolderExists", 1, {"i_sFolderPath"},
             [](A& self, Args& a) { return Variant(self.CheckIfFolderExists(a[0].ToString())); });
    t.Add<A>("GetHeaderLineAttachments", 3, {"i_nObjectType", "i_lHeaderid", "i_lLineid"},
             [](A& self, Args& a) {
               // The line is read with ToLong rather than Optional and is matched as given, with
               // header-level rows included as well.
               return self.GetHeaderLineAttachments(a[0].ToLong(), a[1].ToLong(), a[2].ToLong());
             });
    // Storage: local paths must lie in the store, mirror paths below
    // FILESTORAGEPATH, remote folders are taken from the server's root.
    t.Add<A>("CopyFileToCentralStorage", 4,
             {"objectType", "headerId", "attachmentId", "fileName", "lineId"},
             [](A& self, Args& a) {
               self.CopyFileToCentralStorage(a[0].ToLong(), a[1].ToLong(), a[2].ToLong(),
                                             a[3].ToString(), Optional(a[4]));
               return Variant();
             });
    t.Add<A>("DeleteFileFromCentralStorage", 4,
             {"objectType", "headerId", "attachmentId", "fileName", "lineId"},
             [](A& self, Args& a) {
               self.DeleteFileFromCentralStorage(a[0].ToLong(), a[1].ToLong(), a[2].ToLong(),
                                                 a[3].ToString(), Optional(a[4]));
               return Variant();
             });
    t.Add<A>("CopyFileUsingFileSystem", 3, {"sourceFolder", "destinationFolder", "fileName"},
             [](A& self, Args& a) {
               self.CopyFileUsingFileSystem(a[0].ToString(), a[1].ToString(), a[2].ToString());
               return Variant();
             });
    t.Add<A>("CopyFileUsingFTP", 3, {"localFolder", "remoteFolder", "fileName"},
             [](A& self, Args& a) {
               self.CopyFileUsingFTP(a[0].ToString(), a[1].ToString(), a[2].ToString());
               return Variant();
             });
    t.Add<A>("DeleteFileUsingFileSystem", 1, {"folder"}, [](A& self, Args& a) {
      self.DeleteFileUsingFileSystem(a[0].ToString());
      return Variant();
    });
    t.Add<A>("DeleteFileUsingFTP", 2, {"remoteFolder", "fileName"}, [](A& self, Args& a) {
      self.DeleteFileUsingFTP(a[0].ToString(), a[1].ToString());
      return Variant();
    });
    t.Add<A>("CreateFolder", 1, {"folderPath"}, [](A& self, Args& a) {
      self.CreateFolder(a[0].ToString());
      return Variant();
    });
    t.Add<A>("CopyFiles", 2, {"sourcePath", "destinationPath"}, [](A& self, Args& a) {
      self.CopyFiles(a[0].ToString(), a[1].ToString());
      return Variant();
    });
    t.Add<A>("DeleteFolder", 1, {"folderPath"}, [](A& self, Args& a) {
      self.DeleteFolder(a[0].ToString());
      return Variant();
    });
    return t;
  }();
  // Every caller shares this one table; nothing adds to it after it is built.
  return table;
}

}  // namespace talvo::general_mts
