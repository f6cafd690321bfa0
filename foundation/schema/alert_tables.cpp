// Version 7: alerts and alert subscriptions.
//
// ALERT holds one row per alert and receiver, numbered by the database;
// ALERTSSUBSCRIPTION one row per user and alert type (the database refuses
// a second one, so that a user's flags for a type are never ambiguous).
// Document and line identifiers are kept as text: alerts concern contracts,
// RFQs, audits and messages alike, whose identifiers are compared as text.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {
namespace {

ColumnDef Flag(std::string name) {
  return Column(std::move(name), ColumnType::Flag, true, "0");
}

TableDef Alert() {
  return {
      "ALERT",
      {Column("ALERTERID", ColumnType::Integer, true),
       Column("NOTIFICATIONTYPE", ColumnType::Integer),
       Column("ALERTTYPE", ColumnType::Integer, true), Column("DOCUMENTHEADERID", ColumnType::Text),
       Column("DOCUMENTLINEID", ColumnType::Text), Column("REVISION", ColumnType::Integer),
       Column("BUSINESSPARTNERID", ColumnType::Integer), Column("GENERATIONDATE", ColumnType::Date),
       Column("ACTIVATIONDATE", ColumnType::Date), Column("EXPIRATIONDATE", ColumnType::Date),
       Column("STATUS", ColumnType::Integer), Flag("EXPIRED"), Flag("MAILSENT"),
       Column("RECEIVERID", ColumnType::Text), Column("SENDERID", ColumnType::Text),
       Column("SUBJECT", ColumnType::Text), Column("BODY", ColumnType::Text)},
      {"ALERTERID"},
      true,
      "ALERTERID"};
}

TableDef AlertsSubscription() {
  return {"ALERTSSUBSCRIPTION",
          {Column("USERID", ColumnType::Text, true), Column("ALERTTYPE", ColumnType::Integer, true),
           Flag("WEBALERT"), Flag("MAILALERT")},
          {"USERID", "ALERTTYPE"},
          true,
          ""};
}

}  // namespace

Migration AlertTablesMigration() {
  Migration migration;
  migration.version = 7;
  migration.description = "alerts and alert subscriptions";
  migration.tables = {Alert(), AlertsSubscription()};
  // The web list reads by receiver, expiry by document, the purge by the
  // expired flag.
  migration.indexes = {
      {"IX_ALERT_RECEIVER", "ALERT", {"RECEIVERID", "ALERTTYPE"}},
      {"IX_ALERT_DOCUMENT", "ALERT", {"DOCUMENTHEADERID", "ALERTTYPE"}},
      {"IX_ALERT_EXPIRED", "ALERT", {"EXPIRED"}},
  };
  return migration;
}

}  // namespace talvo::schema
