// Version 12: what the tendering product's substitutes keep for the
// contract workflow.
//
// NORDEAPPROVER      the approver chain of a workflow group: approvers in
//                    SEQUENCENO order, each taking part when the document's
//                    approval amount reaches MINAMOUNT (NULL: always).
// NORDEROUTING       the routing of each document: one row per step and
//                    user (a supplier step holds every user of the partner;
//                    any one of them acts for the step).  STEPSTATUS
//                    0 pending, 1 approved, 2 rejected, 3 withdrawn (the
//                    steps after a rejection).
// NORDECATEGORYFIELD the fields of a category (RFQWORKFLOWGRPCODE, ...).
// NORDEPERIOD        the tracking periods, bounds inside.
// NORDECOSTREDUCTION the cost-reduction reports of approved contracts, one
//                    row per quotation and report.
#include "foundation/schema/table_definition.h"

namespace talvo::schema {
namespace {

TableDef Approver() {
  return {"NORDEAPPROVER",
          {Column("WORKFLOWGROUPCODE", ColumnType::Text, true),
           Column("SEQUENCENO", ColumnType::Integer, true),
           Column("USERID", ColumnType::Text, true), Column("MINAMOUNT", ColumnType::Double)},
          {"WORKFLOWGROUPCODE", "SEQUENCENO"},
          true,
          ""};
}

TableDef Routing() {
  return {"NORDEROUTING",
          {Column("DOCUMENTTYPE", ColumnType::Integer, true),
           Column("DOCUMENTID", ColumnType::Integer, true),
           Column("STEPNO", ColumnType::Integer, true), Column("USERID", ColumnType::Text, true),
           Column("SUPPLIERSTEP", ColumnType::Flag, true, "0"),
           Column("STEPSTATUS", ColumnType::Integer, true, "0"),
           Column("ACTEDBY", ColumnType::Text), Column("ACTEDON", ColumnType::Date)},
          {"DOCUMENTTYPE", "DOCUMENTID", "STEPNO", "USERID"},
          true,
          ""};
}

TableDef CategoryField() {
  return {"NORDECATEGORYFIELD",
          {Column("CATEGORYID", ColumnType::Integer, true),
           Column("FIELDNAME", ColumnType::Text, true), Column("FIELDVALUE", ColumnType::Text)},
          {"CATEGORYID", "FIELDNAME"},
          true,
          ""};
}

TableDef Period() {
  return {"NORDEPERIOD",
          {Column("PERIODID", ColumnType::Integer, true),
           Column("STARTDATE", ColumnType::Date, true), Column("ENDDATE", ColumnType::Date, true)},
          {"PERIODID"},
          true,
          ""};
}

TableDef CostReduction() {
  return {
      "NORDECOSTREDUCTION",
      {Column("REPORTID", ColumnType::Integer, true), Column("PERIODID", ColumnType::Integer, true),
       Column("QUOTATIONNO", ColumnType::Integer, true), Column("CATEGORYID", ColumnType::Integer),
       Column("CURRENCYCODE", ColumnType::Text), Column("LINEDATA", ColumnType::Text),
       Column("RECORDEDON", ColumnType::Date)},
      {"REPORTID"},
      true,
      "REPORTID"};
}

}  // namespace

Migration WorkflowTablesMigration() {
  Migration migration;
  migration.version = 12;
  migration.description = "tendering product workflow, categories, periods, cost reduction";
  migration.tables = {Approver(), Routing(), CategoryField(), Period(), CostReduction()};
  migration.indexes = {{"IX_NORDEPERIOD_DATES", "NORDEPERIOD", {"STARTDATE", "ENDDATE"}},
                       {"IX_NORDECOSTREDUCTION_PERIOD", "NORDECOSTREDUCTION", {"PERIODID"}}};
  return migration;
}

}  // namespace talvo::schema
