// The contract tables on both engines: creation, upgrade, keys, defaults.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/data_access/lib_data_access.h"
#include "foundation/errors/failure.h"
#include "foundation/schema/schema.h"
#include "foundation/schema/table_definition.h"
#include "foundation/values/text.h"
#include "tests/support/test_database.h"

namespace talvo::schema {
namespace {

using testing::DatabaseTest;

class SchemaTest : public DatabaseTest {};

TEST_F(SchemaTest, UpgradeIsIdempotent) {
  db::ConnectionPtr connection = database().Connect();
  EXPECT_EQ(CurrentVersion(*connection), LatestVersion());
  EXPECT_EQ(Upgrade(*connection), LatestVersion());
  EXPECT_EQ(Upgrade(*connection), LatestVersion());
  // One row per migration (version numbers need not be contiguous).
  EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM TALVO_SCHEMA_VERSION").ToLong(),
            static_cast<int32_t>(Migrations().size()));
}

TEST_F(SchemaTest, FreshDatabaseIsCreatedFromNothing) {
  db::ConnectionSettings settings;
  settings.text = database().CreateScratchDatabase("talvo_fresh_" + std::to_string(::getpid()));
  db::ConnectionPtr connection = db::OpenConnection(settings);
  EXPECT_EQ(CurrentVersion(*connection), 0);
  EXPECT_EQ(Upgrade(*connection), LatestVersion());
  for (const std::string& table : TableNames()) {
    EXPECT_NO_THROW(connection->Open("SELECT * FROM " + table + " WHERE 0=1")) << table;
  }
  CloseConnection(connection);
  db::ClosePooledConnections();
}

// A database made before version 6 gets SQLite's number-column triggers from
// the upgrade; afterwards text that is no number fails in every number
// column of every table, on both engines.
TEST_F(SchemaTest, NumberColumnsRefuseTextAfterTheUpgrade) {
  db::ConnectionSettings settings;
  settings.text = database().CreateScratchDatabase("talvo_numbers_" + std::to_string(::getpid()));
  db::ConnectionPtr connection = db::OpenConnection(settings);
  Upgrade(*connection);
  if (engine() == db::Engine::SQLite) {  // back to version 5
    for (const std::string& table : TableNames()) {
      connection->ExecuteNative("DROP TRIGGER IF EXISTS " + table + "_NUMBERS_INSERT");
      connection->ExecuteNative("DROP TRIGGER IF EXISTS " + table + "_NUMBERS_UPDATE");
    }
    connection->ExecuteNative("DELETE FROM TALVO_SCHEMA_VERSION WHERE VERSION >= 6");
    connection->ExecuteNative("INSERT INTO CONTRACTHEADER (TITLE, MINAMOUNT) VALUES ('old', 'x')");
    connection->ExecuteNative("DELETE FROM CONTRACTHEADER");
  }
  EXPECT_EQ(Upgrade(*connection), LatestVersion());
  if (engine() == db::Engine::SQLite) {
    int tables_with_numbers = 0;
    for (const std::string& table : TableNames()) {
      tables_with_numbers += SqliteNumberTriggers(*FindTable(table)).empty() ? 0 : 1;
    }
    db::RecordsetPtr triggers = connection->Open(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE '%_NUMBERS_%'");
    EXPECT_EQ(triggers->Field(int32_t{0}).ToLong(), 2 * tables_with_numbers);
    CloseRecordset(triggers);
  }
  for (const char* sql :
       {"INSERT INTO CONTRACTHEADER (TITLE, MINAMOUNT) VALUES ('new', 'x')",
        "INSERT INTO CONTRACTHEADER (TITLE, CATEGORYID) VALUES ('new', '')",
        "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY) VALUES (1, 1, '2x')",
        "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE) "
        "VALUES (1, 1, 1, 'x')"}) {
    EXPECT_THROW(connection->ExecuteNative(sql), Failure) << sql;
  }
  connection->ExecuteNative("INSERT INTO CONTRACTHEADER (TITLE, MINAMOUNT) VALUES ('new', '5')");
  EXPECT_THROW(connection->ExecuteNative("UPDATE CONTRACTHEADER SET MAXAMOUNT = 'x'"), Failure);
  CloseConnection(connection);
  db::ClosePooledConnections();
}

TEST_F(SchemaTest, TablesHaveTheDescribedColumns) {
  db::ConnectionPtr connection = database().Connect();
  for (const std::string& name : TableNames()) {
    const TableDef* table = FindTable(name);
    ASSERT_NE(table, nullptr);
    db::RecordsetPtr rows = connection->Open("SELECT * FROM " + name + " WHERE 0=1");
    ASSERT_EQ(rows->FieldCount(), static_cast<int32_t>(table->columns.size())) << name;
    for (int32_t i = 0; i < rows->FieldCount(); ++i) {
      EXPECT_EQ(rows->FieldName(i), table->columns[i].name) << name;
    }
  }
  const std::vector<std::string> names = TableNames();
  for (const char* contract_table :
       {"CONTRACTHEADER", "CONTRACTLINE", "CONTRACTPRICE", "CONTRACTDISCOUNT",
        "CONTRACTDELSCHEDULE", "CONTRACTUSERDATA", "CONTRACTRESULT", "I18NTEXT"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), contract_table), names.end()) << contract_table;
  }
}

TEST_F(SchemaTest, KeysAndIdentitiesForRecordSets) {
  EXPECT_EQ(KeyColumns("contractline"),
            (std::vector<std::string>{"CONTRACTHEADERID", "CONTRACTLINEID"}));
  EXPECT_EQ(
      KeyColumns("CONTRACTRESULT"),
      (std::vector<std::string>{"CONTRACTHEADERID", "CONTRACTLINEID", "PLANTCODE", "RESULTTYPE"}));
  EXPECT_EQ(IdentityColumn("CONTRACTHEADER"), "CONTRACTHEADERID");
  EXPECT_EQ(IdentityColumn("CONTRACTLINE"), "");
  EXPECT_TRUE(KeyColumns("NOSUCHTABLE").empty());
}

TEST_F(SchemaTest, DefaultsOfStatusesAndFlags) {
  Execute("INSERT INTO CONTRACTHEADER (TITLE) VALUES ('T')");
  Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID) VALUES (1, 1)");
  EXPECT_EQ(QueryValue("SELECT HEADERSTATUS FROM CONTRACTHEADER").ToLong(), 5);
  EXPECT_EQ(QueryValue("SELECT LINESTATUS FROM CONTRACTLINE").ToLong(), 5);
  for (const char* flag : {"AUTHORISEALLBUYERS", "VALUECONTROL", "BPAPPROVALREQ", "BPAPPROVALLAST",
                           "DELIVERYSCHEDULE", "EXPORTED"}) {
    EXPECT_EQ(QueryValue(std::string("SELECT ") + flag + " FROM CONTRACTHEADER").ToLong(), 0)
        << flag;
  }
  for (const char* flag : {"VALUECONTROL", "INCLPRICEBKP", "INCLDISCBKP", "RFQGENERATED"}) {
    EXPECT_EQ(QueryValue(std::string("SELECT ") + flag + " FROM CONTRACTLINE").ToLong(), 0) << flag;
  }
}

TEST_F(SchemaTest, LineKeyIsEnforced) {
  Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID) VALUES (1, 1)");
  try {
    Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID) VALUES (1, 1)");
    FAIL() << "a second line 1 was accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), db::kDatabaseStatementError);
  }
  // Tiers of one quantity are refused by their writers, not the database.
  Execute("INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY) VALUES (1,1,5)");
  EXPECT_NO_THROW(Execute(
      "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY) VALUES (1,1,5)"));
}

TEST_F(SchemaTest, IdentityIsReadableAfterInsert) {
  db::ConnectionPtr connection = database().Connect();
  connection->Execute("INSERT INTO CONTRACTHEADER (TITLE) VALUES ('A')");
  const int64_t id = connection->LastInsertId();
  EXPECT_EQ(QueryValue("SELECT CONTRACTHEADERID FROM CONTRACTHEADER WHERE TITLE = 'A'").ToLong(),
            id);
}

TEST_F(SchemaTest, StatementsForBothEngines) {
  const TableDef* header = FindTable("CONTRACTHEADER");
  ASSERT_NE(header, nullptr);
  const std::string sqlite = CreateTableStatements(*header, db::Engine::SQLite)[0];
  const std::string postgres = CreateTableStatements(*header, db::Engine::PostgreSQL)[0];
  EXPECT_NE(sqlite.find("CONTRACTHEADERID INTEGER PRIMARY KEY AUTOINCREMENT"), std::string::npos);
  EXPECT_NE(postgres.find("CONTRACTHEADERID INTEGER GENERATED BY DEFAULT AS IDENTITY"),
            std::string::npos);
  EXPECT_NE(sqlite.find("EXPIRYDATE DATETIME"), std::string::npos);
  EXPECT_NE(postgres.find("EXPIRYDATE TIMESTAMP"), std::string::npos);
  EXPECT_NE(sqlite.find("TITLE TEXT COLLATE NOCASE"), std::string::npos);
  EXPECT_NE(postgres.find("TITLE CITEXT"), std::string::npos);
  EXPECT_NE(postgres.find("EXPORTED SMALLINT NOT NULL DEFAULT 0"), std::string::npos);
}

// The columns of an index, in order, as the engine's catalogue lists them.
std::string IndexColumns(db::Connection& connection, db::Engine engine, const std::string& index) {
  std::string columns;
  if (engine == db::Engine::SQLite) {
    db::RecordsetPtr rows =
        connection.Open("SELECT name FROM pragma_index_info('" + index + "') ORDER BY seqno");
    for (; !rows->IsEOF(); rows->MoveNext()) {
      columns += (columns.empty() ? "" : ", ") + UpperCase(rows->Field(int32_t{0}).ToString());
    }
    CloseRecordset(rows);
    return columns;
  }
  db::RecordsetPtr rows =
      connection.Open("SELECT indexdef FROM pg_indexes WHERE indexname = lower('" + index + "')");
  if (!rows->IsEOF()) {
    const std::string definition = UpperCase(rows->Field(int32_t{0}).ToString());
    const size_t open = definition.rfind('(');
    columns = definition.substr(open + 1, definition.rfind(')') - open - 1);
  }
  CloseRecordset(rows);
  return columns;
}

// A database of version 15 has the price indexes without the terms of a
// line; the upgrade replaces them, and a fresh database has them at once.
TEST_F(SchemaTest, PriceIndexesCarryTheTermsOfALine) {
  db::ConnectionSettings settings;
  settings.text = database().CreateScratchDatabase("talvo_terms_" + std::to_string(::getpid()));
  db::ConnectionPtr connection = db::OpenConnection(settings);
  Upgrade(*connection);
  const std::string product =
      "PRODID, LINESTATUS, UNIT, CONTRACTHEADERID, EFFECTIVEDATE, EXPIRYDATE, ADMINOFFICE";
  const std::string commodity = "COMMCODE, " + product;
  auto expect_terms = [&] {
    EXPECT_EQ(IndexColumns(*connection, engine(), "IX_CONTRACTLINE_PRICE_PRODUCT"), product);
    EXPECT_EQ(IndexColumns(*connection, engine(), "IX_CONTRACTLINE_PRICE_COMMODITY"), commodity);
  };
  expect_terms();
  // Back to version 15's indexes.
  for (const char* index : {"IX_CONTRACTLINE_PRICE_PRODUCT", "IX_CONTRACTLINE_PRICE_COMMODITY"}) {
    connection->ExecuteNative(std::string("DROP INDEX ") + index);
  }
  connection->ExecuteNative(
      "CREATE INDEX IX_CONTRACTLINE_PRICE_PRODUCT ON CONTRACTLINE (PRODID, LINESTATUS, UNIT)");
  connection->ExecuteNative(
      "CREATE INDEX IX_CONTRACTLINE_PRICE_COMMODITY ON CONTRACTLINE "
      "(COMMCODE, PRODID, LINESTATUS, UNIT)");
  connection->ExecuteNative("DELETE FROM TALVO_SCHEMA_VERSION WHERE VERSION >= 16");
  EXPECT_EQ(IndexColumns(*connection, engine(), "IX_CONTRACTLINE_PRICE_PRODUCT"),
            "PRODID, LINESTATUS, UNIT");
  EXPECT_EQ(Upgrade(*connection), LatestVersion());
  expect_terms();
  CloseConnection(connection);
  db::ClosePooledConnections();
}

// Tiers are always read in quantity order; the index delivers them so, and
// the plan has no sort step.
TEST_F(SchemaTest, TiersAreReadInIndexOrder) {
  if (engine() != db::Engine::SQLite) GTEST_SKIP() << "query plans are SQLite's";
  for (const char* table : {"CONTRACTPRICE", "CONTRACTDISCOUNT"}) {
    db::RecordsetPtr plan =
        Connect()->Open(std::string("EXPLAIN QUERY PLAN SELECT * FROM ") + table +
                        " WHERE CONTRACTHEADERID = 1 AND CONTRACTLINEID = 2 "
                        "ORDER BY QUANTITY ASC");
    std::string steps;
    for (; !plan->IsEOF(); plan->MoveNext()) steps += plan->Field("DETAIL").ToString() + "\n";
    EXPECT_NE(steps.find(std::string("IX_") + table + "_QUANTITY"), std::string::npos) << steps;
    EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << steps;
  }
}

}  // namespace
}  // namespace talvo::schema
