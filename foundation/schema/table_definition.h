// Tables described once, as data, and rendered for each engine.
//
// Column types keep the value kinds the system works with:
//   Integer  32-bit whole numbers          INTEGER on both engines
//   Flag     1 / 0, NOT NULL DEFAULT 0      SMALLINT on both (never a boolean type)
//   Double   doubles                        REAL / DOUBLE PRECISION
//   Date     date and time                  SQLite: the automation serial in a
//                                           column declared DATETIME (read back
//                                           as a date); PostgreSQL: TIMESTAMP
//   Text     text compared, grouped and     SQLite: TEXT COLLATE NOCASE (ASCII
//            ordered without regard to      letters fold); PostgreSQL: CITEXT
//            case (codes are looked up as
//            users type them)
// An identity column is assigned by the database on insert and never
// reused after a delete (SQLite AUTOINCREMENT, PostgreSQL IDENTITY).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talvo::schema {

enum class ColumnType { Integer, Flag, Double, Date, Text };

struct ColumnDef {
  std::string name;
  ColumnType type;
  bool not_null = false;
  std::optional<std::string> default_value;  // SQL text, the same on both engines
};

// How the table files write a column: Column("PRICE", ColumnType::Double).
inline ColumnDef Column(std::string name, ColumnType type, bool not_null = false,
                        std::optional<std::string> default_value = std::nullopt) {
  return {std::move(name), type, not_null, std::move(default_value)};
}

struct TableDef {
  std::string name;
  std::vector<ColumnDef> columns;
  // The columns that identify a row; record sets find rows again by them.
  std::vector<std::string> key;
  // Whether the database refuses a second row with the same key.  Some
  // keys are kept by the writers alone (a tier's double quantity).
  bool enforce_key = true;
  std::string identity;  // the identity column, or empty
};

struct IndexDef {
  std::string name;
  std::string table;
  std::vector<std::string> columns;
};

struct AddedColumn {
  std::string table;
  ColumnDef column;
};

// One step of the schema's history.  A database records the versions it
// has; Upgrade runs the missing ones in order.  Versions are never changed
// once released: a later change is a new version.
struct Migration {
  int version = 0;
  std::string description;
  std::vector<TableDef> tables;
  std::vector<AddedColumn> added_columns;
  std::vector<IndexDef> indexes;
  // Engine-specific statements, run before the tables (functions and types
  // the tables use).
  std::vector<std::string> sqlite_statements;
  std::vector<std::string> postgres_statements;

  // Statements both engines take as written (index changes, mostly).
  void RunOnBothEngines(const std::vector<std::string>& statements) {
    sqlite_statements = statements;
    postgres_statements = statements;
  }
};

// Every migration, in version order (migrations.cpp).
const std::vector<Migration>& Migrations();

// The migrations of the contract tables (contract_tables.cpp).
Migration ContractTablesMigration();
// The tables of the framework substitutes (framework_tables.cpp).
Migration FrameworkTablesMigration();
// The suite's master data behind the substitutes (master_data_tables.cpp).
Migration MasterDataTablesMigration();
// Indexes of the effective price lookup (price_indexes.cpp).
Migration PriceIndexesMigration();
// Tier indexes in quantity order (tier_indexes.cpp).
Migration TierIndexesMigration();
// SQLite's number columns refuse text (number_columns.cpp).
Migration NumberColumnsMigration();
// Alerts and their subscriptions (alert_tables.cpp).
Migration AlertTablesMigration();
// The framework's installed languages (installed_languages.cpp).
Migration InstalledLanguagesMigration();
// One delivery schedule per line and date; category and expiry indexes
// (schedule_search_indexes.cpp).
Migration ScheduleKeyAndExpiryIndexesMigration();
// The tendering product's responses that mail alerts read (mail_tables.cpp).
Migration MailTablesMigration();
// Attachment records (attachment_tables.cpp).
Migration AttachmentTablesMigration();
// The tendering product's workflow, categories, periods and cost-reduction
// reports (workflow_tables.cpp).
Migration WorkflowTablesMigration();
// Plants, contacts, template attributes and the built-in ERP
// (erp_exchange_tables.cpp).
Migration ErpExchangeTablesMigration();
// One result row per line, plant or application, and source (result_key.cpp).
Migration ResultKeyMigration();
// References from the suite's other modules (suite_reference_tables.cpp).
Migration SuiteReferenceTablesMigration();
// The price indexes with the terms of a candidate line (price_terms_indexes.cpp).
Migration PriceTermsIndexesMigration();

// SQLite keeps text stored in a column declared numeric ("12x" in an
// amount); these triggers make such a write fail, as PostgreSQL's number
// types do.  Part of every table SQLite creates (render.cpp).
std::vector<std::string> SqliteNumberTriggers(const TableDef& table);

}  // namespace talvo::schema
