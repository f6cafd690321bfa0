// Version 10: what mail alerts read from the tendering product, kept in the
// contract database so that a site can load it with talvo call: its
// responses with their business partner (RFIRESPONSE, read by
// NordeResponse.RFIResponse).  The label texts mails are composed from are
// the framework's I18NTEXT of version 1 (loaded with Talvo.I18NText).
#include "foundation/schema/table_definition.h"

namespace talvo::schema {

Migration MailTablesMigration() {
  Migration migration;
  migration.version = 10;
  migration.description = "responses of the tendering product";
  migration.tables = {
      TableDef{"RFIRESPONSE",
               {{"RESPONSEID", ColumnType::Integer, true, std::nullopt},
                {"BUSINESSPARTNERID", ColumnType::Integer, false, std::nullopt}},
               {"RESPONSEID"},
               true,
               ""},
  };
  return migration;
}

}  // namespace talvo::schema
