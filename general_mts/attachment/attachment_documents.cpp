// Attachment files with their rows: upload, insert from elsewhere, copy
// between documents, delete, and bringing local copies up to date.
#include <filesystem>

#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/framework/upload_form.h"
#include "foundation/interfaces/text_accumulator.h"
#include "foundation/values/text.h"
#include "general_mts/attachment/attachment.h"
#include "general_mts/attachment/attachment_sql.h"
#include "general_mts/attachment/file_work.h"
#include "general_mts/file_store/local_store.h"
#include "general_mts/file_store/store_paths.h"

namespace talvo::general_mts {
namespace {

namespace fs = std::filesystem;

// Keeps attachment rows in the ATTACHMENT table and their files in per-attachment local folders in
// step, then hands each new file to CopyFileToCentralStorage. Every new attachment follows one
// order: insert the row, take its identifier from the connection, rename the row to a stored name
// built from that identifier, register removal of the files for a rollback, create the folder,
// place the file and copy it to central storage. A deletion removes the row at once and queues the
// file removal for after commit. DeleteDocument, SyncDocument and CopyDocument read the rows they
// need and close the recordset before working row by row.
constexpr int32_t kContract = 6;  // EDocumentType Contract

// Error number raised by Upload when the client file name is not valid UTF-8.
constexpr int32_t kBadFileName = 52;

// Builds the name a file is kept under: the attachment identifier, an underscore, then the given
// name, so StoredName(17, "a.pdf") gives "17_a.pdf".
std::string StoredName(int32_t attachment_id, const std::string& uploaded) {
  return std::to_string(attachment_id) + "_" + uploaded;
}

}  // namespace

void Attachment::Upload(int32_t object_type, int32_t header_id, const std::string& /*install_dir*/,
                        int32_t line_id) {
  // The installation folder a page passes is not used: files go to the
  // site's own store only, whatever a request names.
  Guard("TalvoGeneralMTS.Attachment.Upload", Votes::Yes, [&] {
    // Every later form read and the final file save go through this one upload component, so the
    // fields and the posted file come from the same request.
    ObjectPtr form = GetComponent("MerexLibrary.Upload");
    const std::string path =
        CallByName(form, "GetFormField", {Variant("TXT_ATTACHFILE")}).ToString();
    // An empty file field fails here, before any row or folder exists.
    if (path.empty()) Raise(MissingDocumentError(), "Attachment Document is Mandatory");
    const std::string type_code =
        CallByName(form, "GetFormField", {Variant("LST_ATTACHMENTTYPE")}).ToString();
    // The internal flag is set when the checkbox field comes back with any text at all, whatever
    // that text is.
    const bool internal =
        !CallByName(form, "GetFormField", {Variant("CHK_INTERNAL")}).ToString().empty();
    const std::string file_name = framework::ClientFileName(path);
    // Names are text on every engine: bytes that are no UTF-8 are refused
    // alike, not stored by one engine and rejected raw by the other.
    if (!IsValidUtf8(file_name)) {
      Raise(kBadFileName, "Bad file name or number: the file name is not UTF-8 text");
    }

    // Insert runs on its own connection and raises AlreadyLinkedError if this object, header and
    // line already hold the name; the new row first holds the plain client name.
    const int32_t id = Insert(object_type, header_id, file_name, type_code, internal, line_id);
    const std::string stored_name = StoredName(id, file_name);
    db::ConnectionPtr connection = GetTalvoConnection();
    // The stored name needs the identifier just assigned, so it can only be written in a second
    // step, here on a fresh connection.
    Rename(id, stored_name, connection);
    CloseConnection(connection);

    const fs::path folder = LocalFolder(object_type, header_id, id, line_id);
    // The removal is registered before the folder is created or the file saved, so it is already
    // queued if any later step raises.
    OnRollback(RemovalWork(object_type, header_id, id, stored_name, line_id));
    EnsureFolder(folder);
    CallByName(form, "SaveFormFile", {Variant("TXT_ATTACHFILE"), Variant(folder.string())});
    std::error_code error;
    // The rename expects SaveFormFile to have written the file under its client name in the
    // folder; the error_code overload reports failure instead of throwing, and that failure is
    // raised as a permission error naming the stored name.
    fs::rename(folder / file_name, folder / stored_name, error);
    if (error) {
      Raise(err::kPermissionDenied,
            "The uploaded file could not be stored as '" + stored_name + "': " + error.message());
    }
    // The central copy is made only once the local file carries its stored name.
    CopyFileToCentralStorage(object_type, header_id, id, stored_name, line_id);
    VoteComplete();
  });
}

void Attachment::Delete(int32_t object_type, int32_t header_id, int32_t attachment_id,
                        const db::ConnectionPtr& connection, int32_t line_id) {
  // Works on the caller's connection, so a batch shares one; nothing here votes, the caller's own
  // guard decides.
  Guard("TalvoGeneralMTS.Attachment.Delete", [&] {
    std::string where = " WHERE ATTACHMENTID=" + db::SqlLong(attachment_id) +
                        " AND OBJECTTYPE=" + db::SqlLong(object_type) +
                        " AND HEADERID=" + db::SqlLong(header_id);
    // With line_id 0 the line is not filtered, so a line attachment of the same header still
    // matches.
    if (line_id > 0) where += " AND LINEID=" + db::SqlLong(line_id);
    db::RecordsetPtr rows = connection->Open("SELECT FILENAME, LINEID FROM ATTACHMENT" + where);
    if (rows->IsEOF()) return;  // not this document's: skipped
    const std::string stored_name = rows->Field("FILENAME").ToString();
    const int32_t line = rows->Field("LINEID").IsNull() ? line_id : LineOf(rows->Field("LINEID"));
    CloseRecordset(rows);
    // A row whose FILENAME is empty is left in place and no file work is queued for it.
    if (stored_name.empty()) return;
    // The same WHERE clause as the read, so exactly the rows just checked are removed.
    connection->Execute("DELETE FROM ATTACHMENT" + where);
    // The files go once the deletion is durable.
    AfterCommit(RemovalWork(object_type, header_id, attachment_id, stored_name, line));
  });
}

void Attachment::DeleteBatch(int32_t object_type, int32_t header_id, const Variant& attachment_ids,
                             int32_t line_id) {
  Guard("TalvoGeneralMTS.Attachment.DeleteBatch", [&] {
    // The identifiers are expanded with ElementsOf; each element is read as a number and passed to
    // Delete, which silently skips identifiers of other documents.
    const SafeArray ids = ElementsOf(attachment_ids);
    db::ConnectionPtr connection = GetTalvoConnection();
    for (int32_t i : ids.Indexes()) {
      Delete(object_type, header_id, ids.At(i).ToLong(), connection, line_id);
    }
    CloseConnection(connection);
  });
}

void Attachment::DeleteDocument(int32_t object_type, int32_t header_id, int32_t line_id) {
  Guard("TalvoGeneralMTS.Attachment.DeleteDocument", [&] {
    db::ConnectionPtr connection = GetTalvoConnection();
    // A line's own attachments only: Delete would skip the others anyway,
    // each at the price of a query.
    std::string sql =
        "SELECT ATTACHMENTID FROM ATTACHMENT WHERE OBJECTTYPE=" + db::SqlLong(object_type) +
        " AND HEADERID=" + db::SqlLong(header_id);
    if (line_id > 0) sql += " AND LINEID=" + db::SqlLong(line_id);
    // Identifiers are collected in ascending order and the recordset closed before any Delete runs
    // on the same connection.
    db::RecordsetPtr rows = connection->Open(sql + " ORDER BY ATTACHMENTID");
    std::vector<int32_t> ids;
    for (; !rows->IsEOF(); rows->MoveNext()) ids.push_back(rows->Field(int32_t{0}).ToLong());
    CloseRecordset(rows);
    for (int32_t id : ids) Delete(object_type, header_id, id, connection, line_id);
    CloseConnection(connection);
  });
}

void Attachment::SyncDocument(int32_t object_type, int32_t header_id, int32_t line_id) {
  Guard("TalvoGeneralMTS.Attachment.SyncDocument", [&] {
    std::string sql =
        "SELECT ATTACHMENTID, LINEID, FILENAME, CREATEDON FROM ATTACHMENT WHERE OBJECTTYPE=" +
        db::SqlLong(object_type) + " AND HEADERID=" + db::SqlLong(header_id);
    // With line_id 0 every row of the header is synced, header-level and line rows alike.
    if (line_id > 0) sql += " AND LINEID =" + db::SqlLong(line_id);
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows = connection->Open(sql);
    struct Row {
      int32_t id, line;
      std::string name;
      Variant created;
    };
    std::vector<Row> list;
    for (; !rows->IsEOF(); rows->MoveNext()) {
      const Variant line = rows->Field("LINEID");
      // A row without LINEID takes line_id, which is 0 when the whole document is synced.
      list.push_back({rows->Field("ATTACHMENTID").ToLong(), line.IsNull() ? line_id : line.ToLong(),
                      rows->Field("FILENAME").ToString(), rows->Field("CREATEDON")});
    }
    CloseRecordset(rows);
    // The connection is closed before any SyncFile call, so no database handle is held while files
    // are worked on.
    CloseConnection(connection);
    for (const Row& row : list) {
      SyncFile(object_type, header_id, row.id, row.name, row.line, row.created);
    }
  });
}

void Attachment::CopyDocument(int32_t object_type, int32_t source_header_id,
                              int32_t target_header_id, int32_t source_line_id,
                              int32_t target_line_id) {
  Guard("TalvoGeneralMTS.Attachment.CopyDocument", Votes::Yes, [&] {
    // The source's local copies are brought up to date first, since each copy below reads its file
    // from the source attachment's local folder.
    SyncDocument(object_type, source_header_id, source_line_id);
    std::string sql =
        "SELECT ATTACHMENTID, LINEID, FILENAME, ATTACHMENTTYPECODE, INTERNAL, CREATEDON FROM "
        "ATTACHMENT WHERE OBJECTTYPE=" +
        db::SqlLong(object_type) + " AND HEADERID=" + db::SqlLong(source_header_id);
    if (source_line_id > 0) sql += " AND LINEID=" + db::SqlLong(source_line_id);
    sql += " ORDER BY ATTACHMENTID";
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows = connection->Open(sql);
    struct Source {
      int32_t id, line;
      std::string name;
      Variant type_code, internal, created;
    };
    std::vector<Source> sources;
    for (; !rows->IsEOF(); rows->MoveNext()) {
      sources.push_back({rows->Field("ATTACHMENTID").ToLong(), LineOf(rows->Field("LINEID")),
                         rows->Field("FILENAME").ToString(), rows->Field("ATTACHMENTTYPECODE"),
                         rows->Field("INTERNAL"), rows->Field("CREATEDON")});
    }
    CloseRecordset(rows);
    // Each copy is inserted on its own, so its new identifier is known for
    // its own source: the file copied is always the one of that source,
    // whatever the target already holds.
    for (const Source& source : sources) {
      const int32_t target_line = target_line_id > 0 ? target_line_id : source.line;
      Dictionary row;
      row.Add("OBJECTTYPE", Variant(object_type));
      row.Add("HEADERID", Variant(target_header_id));
      if (target_line > 0) row.Add("LINEID", Variant(target_line));
      // The row starts with the source's stored name and is renamed once its own identifier is
      // known.
      row.Add("FILENAME", Variant(source.name));
      row.Add("ATTACHMENTTYPECODE", source.type_code);
      row.Add("INTERNAL", source.internal);
      // The creation date is the source's, not the time of copying.
      row.Add("CREATEDON", source.created);
      InsertTable("ATTACHMENT", row, connection);
      const auto id = static_cast<int32_t>(connection->LastInsertId());
      // The new name is the new identifier, an underscore, then UploadedPart of the source's
      // stored name.
      const std::string new_name = StoredName(id, UploadedPart(source.name));
      Rename(id, new_name, connection);
      const fs::path from = LocalFolder(object_type, source_header_id, source.id, source.line) /
                            RequireFileName(source.name);
      const fs::path to_folder = LocalFolder(object_type, target_header_id, id, target_line);
      OnRollback(RemovalWork(object_type, target_header_id, id, new_name, target_line));
      EnsureFolder(to_folder);
      // The file goes under the new stored name into the new attachment's own folder, never into
      // the source's.
      CopyFileSafely(from, to_folder / RequireFileName(new_name));
      CopyFileToCentralStorage(object_type, target_header_id, id, new_name, target_line);
    }
    CloseConnection(connection);
    VoteComplete();
  });
}

void Attachment::InsertAttachments(int32_t object_type, int32_t header_id, const Variant& rows) {
  Guard("TalvoGeneralMTS.Attachment.InsertAttachments", Votes::Yes, [&] {
    // The rows are contract attachments, and so are their folders: a row
    // and its file always agree on the document kind.
    (void)object_type;
    struct Source {
      int32_t line;
      fs::path file;
      std::string name;
      bool internal;
      Variant type_code;
    };
    const SafeArray input = ElementsOf(rows);
    std::vector<Source> sources;
    // Every row is checked before anything is written.
    db::ConnectionPtr connection = GetTalvoConnection();
    for (int32_t i : input.Indexes()) {
      // Each input row is an array read from its own lower bound: line, folder inside the store,
      // file name, internal flag, type code.
      const SafeArray& row = input.At(i).AsArray();
      const int32_t b = row.LBound();
      const Variant line = row.At(b);
      const std::string name = row.At(b + 2).ToString();
      Source source{LineOf(line), InStore(row.At(b + 1).ToString()) / RequireFileName(name), name,
                    row.At(b + 3).ToBool(), row.At(b + 4)};
      // The resolved file path is checked against StoreRoot() before the row is accepted.
      RequireInside(StoreRoot(), source.file);
      // A name already linked to this contract header and line raises during the check pass, so a
      // bad row stops the call before any row is inserted.
      if (CheckIfExistsInTable(
              "ATTACHMENT",
              SafeArray::FromList({Variant("OBJECTTYPE"), Variant("HEADERID"), Variant("LINEID"),
                                   Variant("FILENAME")}),
              SafeArray::FromList({Variant(kContract), Variant(header_id),
                                   source.line > 0 ? Variant(source.line) : Variant::Null(),
                                   Variant(name)}),
              SafeArray::FromList({Variant(false), Variant(false), Variant(false), Variant(true)}),
              connection)) {
        Raise(AlreadyLinkedError(), "The file '" + name + "' is already linked to the object");
      }
      sources.push_back(std::move(source));
    }
    for (const Source& source : sources) {
      Dictionary row;
      row.Add("OBJECTTYPE", Variant(kContract));
      row.Add("HEADERID", Variant(header_id));
      row.Add("INTERNAL", Variant(source.internal));
      row.Add("FILENAME", Variant(source.name));
      // Unlike CopyDocument, inserted rows take the current time as their creation date.
      row.Add("CREATEDON", Variant(Clock::Now()));
      if (source.line > 0) row.Add("LINEID", Variant(source.line));
      // A null or empty type code leaves the column out of the insert.
      if (!source.type_code.IsNull() && !source.type_code.IsEmpty()) {
        row.Add("ATTACHMENTTYPECODE", Variant(source.type_code.ToString()));
      }
      InsertTable("ATTACHMENT", row, connection);
      const auto id = static_cast<int32_t>(connection->LastInsertId());
      const std::string new_name = StoredName(id, UploadedPart(source.name));
      Rename(id, new_name, connection);
      // Folder, rollback removal and central copy all use the contract type, matching the row just
      // inserted.
      const fs::path folder = LocalFolder(kContract, header_id, id, source.line);
      OnRollback(RemovalWork(kContract, header_id, id, new_name, source.line));
      EnsureFolder(folder);
      CopyFileSafely(source.file, folder / RequireFileName(new_name));
      CopyFileToCentralStorage(kContract, header_id, id, new_name, source.line);
    }
    CloseConnection(connection);
    VoteComplete();
  });
}

}  // namespace talvo::general_mts
