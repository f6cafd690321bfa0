// Version 8: the installed languages of the framework's common database
// (INSTALLEDLANGUAGE), which TalvoUtility.MerexServerWrapper reads for the
// pages' language choice.  Kept in the contract database so that a site may
// name the same database as its "MerexCommon" connection.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {

Migration InstalledLanguagesMigration() {
  Migration migration;
  migration.version = 8;
  migration.description = "installed languages";
  // The framework maintains the table; a locale listed twice is its fault,
  // which the language choice reports, so the key is not enforced here.
  migration.tables.push_back(
      TableDef{"INSTALLEDLANGUAGE",
               {{"LOCALEID", ColumnType::Integer, true, std::nullopt},
                {"LANGUAGEDESCRIPTION", ColumnType::Text, false, std::nullopt}},
               {"LOCALEID"},
               false,
               ""});
  return migration;
}

}  // namespace talvo::schema
