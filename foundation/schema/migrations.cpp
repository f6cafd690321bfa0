// The schema's history.  Append new versions at the end; never change one
// that a database may already have.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {

// The list is built once on first use. Its order is the upgrade order. The table map in
// metadata.cpp lets later entries override earlier ones, and LatestVersion reads the last entry.
// Each entry's own version field matches its position, 1 through 16, as the notes beside each
// entry show.
const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> migrations{
      ContractTablesMigration(),               // 1
      FrameworkTablesMigration(),              // 2
      MasterDataTablesMigration(),             // 3
      PriceIndexesMigration(),                 // 4
      TierIndexesMigration(),                  // 5
      NumberColumnsMigration(),                // 6
      AlertTablesMigration(),                  // 7
      InstalledLanguagesMigration(),           // 8
      ScheduleKeyAndExpiryIndexesMigration(),  // 9
      MailTablesMigration(),                   // 10
      AttachmentTablesMigration(),             // 11
      WorkflowTablesMigration(),               // 12
      ErpExchangeTablesMigration(),            // 13
      ResultKeyMigration(),                    // 14
      SuiteReferenceTablesMigration(),         // 15
      PriceTermsIndexesMigration(),            // 16
  };
  return migrations;
}

}  // namespace talvo::schema
