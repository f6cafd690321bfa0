// Version 11: attachments.
//
// ATTACHMENT holds one row per attached file, numbered by the database; the
// number also names the file's folder in every store, so it is never
// reused.  Documents list their attachments by object type and header.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {
namespace {

TableDef Attachment() {
  return {
      "ATTACHMENT",
      {Column("ATTACHMENTID", ColumnType::Integer, true),
       Column("OBJECTTYPE", ColumnType::Integer, true),
       Column("HEADERID", ColumnType::Integer, true), Column("LINEID", ColumnType::Integer),
       Column("FILENAME", ColumnType::Text, true), Column("ATTACHMENTTYPECODE", ColumnType::Text),
       Column("INTERNAL", ColumnType::Flag, true, "0"), Column("CREATEDON", ColumnType::Date)},
      {"ATTACHMENTID"},
      true,
      "ATTACHMENTID"};
}

}  // namespace

Migration AttachmentTablesMigration() {
  Migration migration;
  migration.version = 11;
  migration.description = "attachments";
  migration.tables = {Attachment()};
  migration.indexes = {
      {"IX_ATTACHMENT_DOCUMENT", "ATTACHMENT", {"OBJECTTYPE", "HEADERID", "LINEID"}}};
  return migration;
}

}  // namespace talvo::schema
