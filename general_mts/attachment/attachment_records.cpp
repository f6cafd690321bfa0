// Attachment rows: insert, read, count, list, change.
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/interfaces/text_accumulator.h"
#include "general_mts/attachment/attachment.h"
#include "general_mts/attachment/attachment_sql.h"
#include "general_mts/file_store/store_paths.h"

namespace talvo::general_mts {

// Reads and writes rows of the ATTACHMENT table; every method that queries opens its own Talvo
// connection, while Rename works on the caller's so it joins the caller's work. Insert adds a row
// after a duplicate-name check and returns the identifier reported by the connection, and the
// document operations then call Rename to store the identifier-based name. GetAttachmentProperties
// builds a one-row query for the requested columns and serves GetFileName and GetCreationDate.
// UpdateBatch, GetAttachmentCount and GetHeaderLineAttachments filter by object type, header and
// line before changing, counting or grouping rows.
int32_t Attachment::Insert(int32_t object_type, int32_t header_id, const std::string& file_name,
                           const std::string& type_code, bool internal, int32_t line_id) {
  return Guard("TalvoGeneralMTS.Attachment.Insert", Votes::Yes, [&] {
    db::ConnectionPtr connection = GetTalvoConnection();
    const Variant line = line_id > 0 ? Variant(line_id) : Variant::Null();
    // Raises AlreadyLinkedError when a row with this object type, header, line (passed as null
    // when line_id is 0 or less) and file name exists; nothing is inserted then.
    if (CheckIfExistsInTable(
            "ATTACHMENT",
            SafeArray::FromList({Variant("OBJECTTYPE"), Variant("HEADERID"), Variant("LINEID"),
                                 Variant("FILENAME")}),
            SafeArray::FromList(
                {Variant(object_type), Variant(header_id), line, Variant(file_name)}),
            SafeArray::FromList({Variant(false), Variant(false), Variant(false), Variant(true)}),
            connection)) {
      Raise(AlreadyLinkedError(), "The file '" + file_name + "' is already linked to the object");
    }
    Dictionary row;
    row.Add("OBJECTTYPE", Variant(object_type));
    row.Add("HEADERID", Variant(header_id));
    row.Add("INTERNAL", Variant(internal));
    row.Add("FILENAME", Variant(file_name));
    row.Add("CREATEDON", Variant(Clock::Now()));
    // LINEID and ATTACHMENTTYPECODE are left out rather than written as 0 or empty text when not
    // given.
    if (line_id > 0) row.Add("LINEID", Variant(line_id));
    if (!type_code.empty()) row.Add("ATTACHMENTTYPECODE", Variant(type_code));
    InsertTable("ATTACHMENT", row, connection);
    // The identifier is read from the same connection that did the insert, then cast to 32 bits.
    const auto id = static_cast<int32_t>(connection->LastInsertId());
    CloseConnection(connection);
    VoteComplete();
    return id;
  });
}

// Changes only FILENAME, keyed on ATTACHMENTID alone, with no Guard of its own.
void Attachment::Rename(int32_t attachment_id, const std::string& stored_name,
                        const db::ConnectionPtr& connection) {
  Dictionary values;
  values.Add("FILENAME", Variant(stored_name));
  Dictionary keys;
  keys.Add("ATTACHMENTID", Variant(attachment_id));
  UpdateTable("ATTACHMENT", values, keys, connection);
}

Variant Attachment::GetAttachmentProperties(int32_t attachment_id, const Variant& field_names,
                                            int32_t object_type, int32_t header_id,
                                            int32_t line_id) {
  return Guard("TalvoGeneralMTS.Attachment.GetAttachmentProperties", [&]() -> Variant {
    const SafeArray fields = ElementsOf(field_names);
    // An empty list of field names is refused before any query is built.
    if (fields.empty()) {
      Raise(err::kInvalidProcedureCall, "Invalid procedure call or argument: no field names");
    }
    auto sql = NewTextAccumulator();
    sql->Add("SELECT ");
    for (int32_t i : fields.Indexes()) {
      if (i > fields.LBound()) sql->Add(", ");
      // Each requested name is mapped by AttachmentColumn and selected in the order given, so the
      // returned array matches the request index by index.
      sql->Add(AttachmentColumn(fields.At(i).ToString()));
    }
    sql->Add(" FROM ATTACHMENT WHERE ATTACHMENTID=" + db::SqlLong(attachment_id));
    if (header_id > 0) sql->Add(" AND HEADERID=" + db::SqlLong(header_id));
    if (line_id > 0) sql->Add(" AND LINEID=" + db::SqlLong(line_id));
    // Object type is compared only when a header or line narrows the lookup; with both 0 the row
    // is found by ATTACHMENTID alone, as GetCreationDate uses it.
    if (header_id > 0 || line_id > 0) sql->Add(" AND OBJECTTYPE=" + db::SqlLong(object_type));
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows =
        connection->Open(sql->Value(), db::CursorType::ForwardOnly, db::LockType::ReadOnly, 1);
    // No matching row gives an empty Variant rather than an array; callers test IsArray.
    if (rows->IsEOF()) return Variant();
    // The result is zero-based whatever the input's lower bound: fields FILENAME and CREATEDON
    // give elements 0 and 1.
    SafeArray properties(0, fields.Length() - 1);
    for (int32_t k = 0; k < fields.Length(); ++k) properties.At(k) = rows->Field(k);
    CloseRecordset(rows);
    CloseConnection(connection);
    return Variant(std::move(properties));
  });
}

std::string Attachment::GetFileName(int32_t object_type, int32_t header_id, int32_t attachment_id,
                                    int32_t line_id) {
  return Guard("TalvoGeneralMTS.Attachment.GetFileName", [&] {
    const Variant properties =
        GetAttachmentProperties(attachment_id, Variant(SafeArray::FromList({Variant("FILENAME")})),
                                object_type, header_id, line_id);
    // A missing row becomes a subscript-out-of-range error naming the identifier.
    if (!properties.IsArray()) {
      Raise(err::kSubscriptOutOfRange, "Subscript out of range: attachment " +
                                           std::to_string(attachment_id) +
                                           " does not exist for this document");
    }
    return properties.AsArray().At(0).ToString();
  });
}

DateTime Attachment::GetCreationDate(int32_t attachment_id) {
  return Guard("TalvoGeneralMTS.Attachment.GetCreationDate", [&] {
    const Variant properties = GetAttachmentProperties(
        attachment_id, Variant(SafeArray::FromList({Variant("CREATEDON")})));
    // A missing row and a null date both give a default DateTime instead of an error.
    if (!properties.IsArray() || properties.AsArray().At(0).IsNull()) return DateTime{};
    return properties.AsArray().At(0).ToDate();
  });
}

void Attachment::UpdateBatch(int32_t object_type, int32_t header_id, const DictionaryPtr& details,
                             int32_t line_id) {
  Guard("TalvoGeneralMTS.Attachment.UpdateBatch", Votes::Yes, [&] {
    // A null or empty dictionary still votes complete and returns without touching the database.
    if (!details || details->Count() == 0) {
      VoteComplete();
      return;
    }
    // Identifier -> the entry's value; keys that are no number fail here.
    std::map<int32_t, Variant> wanted;
    // Two keys that read as the same number keep the later entry's value.
    for (const auto& entry : details->entries()) wanted[entry.key.ToLong()] = entry.value;
    auto sql = NewTextAccumulator();
    sql->Add("SELECT ATTACHMENTID FROM ATTACHMENT WHERE OBJECTTYPE = " + db::SqlLong(object_type));
    sql->Add(" AND HEADERID = " + db::SqlLong(header_id) + LineCondition(line_id));
    sql->Add(" AND ATTACHMENTID IN (");
    bool first = true;
    // std::map keeps identifiers ascending, so keys 7 and 3 give IN (3,7).
    for (const auto& [id, value] : wanted) {
      sql->Add((first ? "" : ",") + db::SqlLong(id));
      first = false;
    }
    sql->Add(")");
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows = connection->Open(sql->Value());
    std::vector<int32_t> ids;
    for (; !rows->IsEOF(); rows->MoveNext()) ids.push_back(rows->Field(int32_t{0}).ToLong());
    CloseRecordset(rows);
    // Only identifiers the query found, those of this object, header and line, are updated; others
    // in the dictionary are skipped without error.
    for (int32_t id : ids) {
      const SafeArray& value = wanted.at(id).AsArray();
      // Each value is an array read from its lower bound: type code first, then internal flag.
      const std::string type_code = value.At(value.LBound()).ToString();
      Dictionary changes;
      // An empty type code clears the column to null.
      changes.Add("ATTACHMENTTYPECODE", type_code.empty() ? Variant::Null() : Variant(type_code));
      changes.Add("INTERNAL", Variant(value.At(value.LBound() + 1).ToBool()));
      Dictionary keys;
      keys.Add("ATTACHMENTID", Variant(id));
      UpdateTable("ATTACHMENT", changes, keys, connection);
    }
    CloseConnection(connection);
    VoteComplete();
  });
}

int32_t Attachment::GetAttachmentCount(int32_t object_type, int32_t header_id, int32_t line_id,
                                       const Variant& attachment_types, const Variant& internal) {
  return Guard("TalvoGeneralMTS.Attachment.GetAttachmentCount", [&] {
    auto sql = NewTextAccumulator();
    sql->Add("SELECT COUNT(ATTACHMENTID) FROM ATTACHMENT WHERE OBJECTTYPE=" +
             db::SqlLong(object_type));
    sql->Add(" AND HEADERID=" + db::SqlLong(header_id) + LineCondition(line_id));
    // The listed types and the untyped rows: an empty list leaves the
    // untyped rows alone, never every row.
    if (attachment_types.IsArray() && attachment_types.AsArray().empty()) {
      sql->Add(" AND ATTACHMENTTYPECODE IS NULL");
    } else if (attachment_types.IsArray()) {
      const SafeArray& types = attachment_types.AsArray();
      // Each listed type goes through db::SqlText before it joins the IN list.
      sql->Add(" AND (ATTACHMENTTYPECODE IN ( ");
      for (int32_t i : types.Indexes()) {
        sql->Add((i > types.LBound() ? "," : "") + db::SqlText(types.At(i).ToString()));
      }
      sql->Add(") OR ATTACHMENTTYPECODE IS NULL)");
    }
    // The internal filter applies only when the argument was given with a value; true gives
    // INTERNAL=1, false INTERNAL=0.
    if (!internal.IsMissing() && !internal.IsEmpty() && !internal.IsNull()) {
      sql->Add(std::string(" AND INTERNAL=") + (internal.ToBool() ? "1" : "0"));
    }
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows = connection->Open(sql->Value());
    // COUNT without grouping yields one row, so the field is read without an end-of-rows test.
    const int32_t count = rows->Field(int32_t{0}).ToLong();
    CloseRecordset(rows);
    CloseConnection(connection);
    return count;
  });
}

Variant Attachment::GetHeaderLineAttachments(int32_t object_type, int32_t header_id,
                                             int32_t line_id) {
  return Guard("TalvoGeneralMTS.Attachment.GetHeaderLineAttachments", [&]() -> Variant {
    auto sql = NewTextAccumulator();
    sql->Add("SELECT ATTACHMENTID, LINEID, FILENAME,ATTACHMENTTYPECODE,INTERNAL");
    sql->Add(" FROM ATTACHMENT WHERE HEADERID = " + db::SqlLong(header_id));
    sql->Add(" AND OBJECTTYPE = " + db::SqlLong(object_type));
    // Rows of the given line and header-level rows with null LINEID are both fetched, then split
    // by that null test.
    sql->Add(" AND (LINEID = " + db::SqlLong(line_id) + " OR LINEID IS NULL)");
    sql->Add(" ORDER BY ATTACHMENTID");
    db::ConnectionPtr connection = GetTalvoConnection();
    db::RecordsetPtr rows = connection->Open(sql->Value());
    std::vector<std::array<Variant, 4>> header_rows, line_rows;
    for (; !rows->IsEOF(); rows->MoveNext()) {
      const bool header_level = rows->Field("LINEID").IsNull();
      const int32_t id = rows->Field("ATTACHMENTID").ToLong();
      const std::string folder =
          GetAttachmentDir(object_type, header_id, id, true, header_level ? 0 : line_id);
      (header_level ? header_rows : line_rows)
          .push_back({rows->Field("FILENAME"), Variant(folder), rows->Field("ATTACHMENTTYPECODE"),
                      rows->Field("INTERNAL")});
    }
    CloseRecordset(rows);
    CloseConnection(connection);
    // No rows at all gives Null rather than an empty dictionary.
    if (header_rows.empty() && line_rows.empty()) return Variant::Null();
    auto result = Dictionary::Create();
    auto add = [&](const char* key, const std::vector<std::array<Variant, 4>>& list) {
      // A key is added only when its list has rows, so callers must check for each key.
      if (list.empty()) return;
      // Each list becomes a 4-by-n array indexed (field, row): two header rows give bounds 0..3
      // and 0..1, with file name at (0, i), folder at (1, i), type code at (2, i) and internal
      // flag at (3, i).
      SafeArray table(0, 3, 0, static_cast<int32_t>(list.size()) - 1);
      for (int32_t i = 0; i < static_cast<int32_t>(list.size()); ++i) {
        for (int32_t field = 0; field < 4; ++field) table.At(field, i) = list[i][field];
      }
      result->Add(key, Variant(std::move(table)));
    };
    add("HEADERATTACHMENTS", header_rows);
    add("LINEATTACHMENTS", line_rows);
    return Variant(result);
  });
}

}  // namespace talvo::general_mts
