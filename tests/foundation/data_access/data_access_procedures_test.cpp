// The shared data-access procedures (Lib_DataAccess) on both engines.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "foundation/components/object_context.h"
#include "foundation/data_access/column_names.h"
#include "foundation/data_access/connection/statement_log.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql/dialect.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/framework/configuration.h"
#include "foundation/values/dictionary.h"
#include "tests/support/caught_failure.h"
#include "tests/support/test_database.h"

namespace talvo {
namespace {

using testing::DatabaseTest;

SafeArray List(VariantList values) {
  return SafeArray::FromList(std::move(values));
}

DictionaryPtr Dict(std::vector<std::pair<const char*, Variant>> entries) {
  DictionaryPtr dictionary = Dictionary::Create();
  for (auto& [key, value] : entries) dictionary->Add(Variant(key), value);
  return dictionary;
}

using testing::CaughtFailure;

TEST(DataAccessProcedureSql, CheckIfExistsExample) {
  EXPECT_EQ(BuildCheckIfExistsSql("CONTRACTLINE",
                                  List({Variant("CONTRACTHEADERID"), Variant("CONTRACTLINEID")}),
                                  List({Variant(int32_t{7}), Variant(int32_t{3})}),
                                  List({Variant(false), Variant(false)})),
            "SELECT TOP 1 CONTRACTHEADERID FROM CONTRACTLINE WHERE CONTRACTHEADERID=7 AND "
            "CONTRACTLINEID=3");
}

TEST(DataAccessProcedureSql, CheckIfExistsReadsArraysAtTheTopOfTheIndexRange) {
  constexpr int32_t kTop = 2147483647;
  EXPECT_EQ(
      BuildCheckIfExistsSql(
          "CONTRACTLINE",
          SafeArray::FromList({Variant("CONTRACTHEADERID"), Variant("CONTRACTLINEID")}, kTop - 1),
          SafeArray::FromList({Variant(int32_t{7}), Variant(int32_t{3})}, kTop - 1),
          SafeArray::FromList({Variant(false), Variant(false)}, kTop - 1)),
      "SELECT TOP 1 CONTRACTHEADERID FROM CONTRACTLINE WHERE CONTRACTHEADERID=7 AND "
      "CONTRACTLINEID=3");
}

TEST(DataAccessProcedureSql, CheckIfExistsRendersEachKind) {
  struct Case {
    Variant value;
    Variant flag;
    std::string condition;
  };
  const Case cases[] = {
      {Variant::Null(), Variant(false), "C IS NULL"},
      {Variant::Null(), Variant(true), "C IS NULL"},
      {Variant(int32_t{5}), Variant(true), "C='5'"},
      {Variant("O'Brien"), Variant(true), "C='O''Brien'"},
      // Text is always a quoted literal, even with the text flag false.
      {Variant("x' OR '1'='1"), Variant(false), "C='x'' OR ''1''=''1'"},
      {Variant(2.5), Variant(false), "C=2.5"},
      {Variant(true), Variant(false), "C=1"},
      {Variant(false), Variant::Null(), "C=0"},
      {Variant(DateTime::FromParts(2024, 3, 1)), Variant(false),
       "C=" + db::SqlDate(DateTime::FromParts(2024, 3, 1))},
      {Variant(int16_t{4}), Variant(false), "C=4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildCheckIfExistsSql("T", List({Variant("C")}), List({c.value}), List({c.flag})),
              "SELECT TOP 1 C FROM T WHERE " + c.condition);
  }
  EXPECT_EQ(BuildCheckIfExistsSql("T", SafeArray(), SafeArray(), SafeArray()), "");
}

TEST(DataAccessProcedureSql, InsertExample) {
  EXPECT_EQ(
      BuildInsertSql("CONTRACTDELSCHEDULE", *Dict({{"CONTRACTHEADERID", Variant(int32_t{7})},
                                                   {"CONTRACTLINEID", Variant(int32_t{3})},
                                                   {"QUANTITY", Variant(2.5)}})),
      "INSERT CONTRACTDELSCHEDULE(CONTRACTHEADERID,CONTRACTLINEID,QUANTITY) VALUES (7,3,2.5)");
  EXPECT_EQ(BuildInsertSql("T", *Dict({{"A", Variant()},
                                       {"B", Variant(true)},
                                       {"C", Variant::Null()},
                                       {"D", Variant("it's")}})),
            "INSERT T(A,B,C,D) VALUES (NULL,1,NULL," + db::SqlText("it's") + ")");
}

TEST(DataAccessProcedureSql, UpdateAndDeleteTexts) {
  EXPECT_EQ(
      BuildUpdateSql("CONTRACTLINE", *Dict({{"PRICE", Variant(1.5)}, {"UNIT", Variant("kg")}}),
                     *Dict({{"CONTRACTHEADERID", Variant(int32_t{7})},
                            {"CONTRACTLINEID", Variant(int32_t{3})}})),
      "UPDATE CONTRACTLINE SET PRICE=1.5,UNIT=" + db::SqlText("kg") +
          " WHERE CONTRACTHEADERID=7 AND CONTRACTLINEID=3");
  EXPECT_EQ(BuildDeleteSql("ALERT", *Dict({{"USERID", Variant("u1")}, {"LINE", Variant::Null()}})),
            "DELETE FROM ALERT WHERE USERID=" + db::SqlString("u1") + " AND LINE=NULL");
}

class DataAccessProcedures : public DatabaseTest {
 protected:
  void AddLine(int32_t header, int32_t line) {
    Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, UNIT) VALUES (" +
            std::to_string(header) + "," + std::to_string(line) + ",'kg')");
  }
  bool Exists(VariantList values, VariantList flags, db::ConnectionPtr connection = nullptr) {
    return CheckIfExistsInTable(
        "CONTRACTLINE",
        List({Variant("CONTRACTHEADERID"), Variant("CONTRACTLINEID"), Variant("UNIT")}),
        List(std::move(values)), List(std::move(flags)), connection);
  }
};

TEST_F(DataAccessProcedures, CheckIfExistsInTable) {
  AddLine(7, 3);
  const VariantList no_flags{Variant(false), Variant(false), Variant(false)};
  EXPECT_TRUE(Exists({Variant(int32_t{7}), Variant(int32_t{3}), Variant("KG")}, no_flags));
  EXPECT_FALSE(Exists({Variant(int32_t{7}), Variant(int32_t{4}), Variant("kg")}, no_flags));
  EXPECT_FALSE(Exists({Variant(int32_t{7}), Variant(int32_t{3}), Variant::Null()}, no_flags));
  EXPECT_TRUE(Exists({Variant("7"), Variant(int32_t{3}), Variant("kg")},
                     {Variant(true), Variant(false), Variant(true)}));
  // A hostile text stays a literal.
  EXPECT_FALSE(
      Exists({Variant(int32_t{7}), Variant(int32_t{3}), Variant("x' OR 'a'='a")}, no_flags));
}

TEST_F(DataAccessProcedures, PassedConnectionStaysOpen) {
  AddLine(7, 3);
  db::ConnectionPtr connection = Connect();
  EXPECT_TRUE(Exists({Variant(int32_t{7}), Variant(int32_t{3}), Variant("kg")},
                     {Variant(false), Variant(false), Variant(false)}, connection));
  EXPECT_TRUE(connection->IsOpen());
  EXPECT_TRUE(CheckIfExistsWithSql("SELECT * FROM CONTRACTLINE", connection));
  EXPECT_TRUE(connection->IsOpen());
  EXPECT_FALSE(CheckIfExistsWithSql("SELECT * FROM CONTRACTLINE WHERE 1=0"));
}

TEST_F(DataAccessProcedures, CheckIfExistsWithoutColumnsFails) {
  const Failure failure = CaughtFailure(
      [] { CheckIfExistsInTable("CONTRACTLINE", SafeArray(), SafeArray(), SafeArray()); });
  EXPECT_EQ(failure.number(), db::kCommandTextNotSet);
  EXPECT_NE(failure.description().find("METHOD: Lib_DataAccess.CheckIfExistsInTable"),
            std::string::npos);
}

TEST_F(DataAccessProcedures, InsertTableWritesTheRowAndVotes) {
  TransactionScope scope;
  db::ConnectionPtr connection = Connect();
  InsertTable("CONTRACTDELSCHEDULE",
              *Dict({{"CONTRACTHEADERID", Variant(int32_t{7})},
                     {"CONTRACTLINEID", Variant(int32_t{3})},
                     {"QUANTITY", Variant(2.5)},
                     {"DELIVERYDATE", Variant()}}),
              connection);
  EXPECT_EQ(db::LastStatement(),
            "INSERT CONTRACTDELSCHEDULE(CONTRACTHEADERID,CONTRACTLINEID,QUANTITY,DELIVERYDATE) "
            "VALUES (7,3,2.5,NULL)");
  EXPECT_EQ(scope.context()->vote(), ObjectContext::Vote::Complete);
  CloseConnection(connection);
  scope.Commit();
  EXPECT_EQ(CountRows("CONTRACTDELSCHEDULE", "QUANTITY = 2.5 AND DELIVERYDATE IS NULL"), 1);
}

TEST_F(DataAccessProcedures, FailedWriteVotesAbortAndKeepsTheEngineNumber) {
  TransactionScope scope;
  db::ConnectionPtr connection = Connect();
  const Failure failure = CaughtFailure([&] {
    InsertTable("NOSUCHTABLE", *Dict({{"A", Variant(int32_t{1})}}), connection);
  });
  EXPECT_EQ(failure.number(), db::kDatabaseStatementError);
  EXPECT_EQ(failure.source(), std::string("Talvo.Database (") + db::EngineName(engine()) + ")");
  EXPECT_NE(failure.description().find(" METHOD: Lib_DataAccess.InsertTable"), std::string::npos);
  EXPECT_EQ(scope.context()->vote(), ObjectContext::Vote::Abort);
}

TEST_F(DataAccessProcedures, UpdateTableChangesTheKeyedRow) {
  AddLine(7, 3);
  AddLine(7, 4);
  db::ConnectionPtr connection = Connect();
  UpdateTable(
      "CONTRACTLINE", *Dict({{"UNIT", Variant("pc")}, {"PRICE", Variant(1.25)}}),
      *Dict({{"CONTRACTHEADERID", Variant(int32_t{7})}, {"CONTRACTLINEID", Variant(int32_t{4})}}),
      connection);
  EXPECT_EQ(CountRows("CONTRACTLINE", "UNIT = 'pc' AND PRICE = 1.25 AND CONTRACTLINEID = 4"), 1);
  EXPECT_EQ(CountRows("CONTRACTLINE", "UNIT = 'kg'"), 1);
}

TEST_F(DataAccessProcedures, DeleteTableWithNullKeyMatchesNothing) {
  AddLine(7, 3);
  db::ConnectionPtr connection = Connect();
  DeleteTable("CONTRACTLINE", *Dict({{"CONTRACTHEADERID", Variant::Null()}}), connection);
  EXPECT_EQ(db::LastStatement(), "DELETE FROM CONTRACTLINE WHERE CONTRACTHEADERID=NULL");
  EXPECT_EQ(CountRows("CONTRACTLINE"), 1);
  DeleteTable("CONTRACTLINE", *Dict({{"CONTRACTHEADERID", Variant(int32_t{7})}}), connection);
  EXPECT_EQ(CountRows("CONTRACTLINE"), 0);
}

TEST_F(DataAccessProcedures, EmptyDictionariesAreRefusedNotRunOnEveryRow) {
  AddLine(7, 3);
  db::ConnectionPtr connection = Connect();
  const Dictionary empty;
  const auto keys = Dict({{"CONTRACTHEADERID", Variant(int32_t{7})}});
  for (auto& [source, call] : std::vector<std::pair<std::string, std::function<void()>>>{
           {"Lib_DataAccess.DeleteTable", [&] { DeleteTable("CONTRACTLINE", empty, connection); }},
           {"Lib_DataAccess.UpdateTable",
            [&] {
              UpdateTable("CONTRACTLINE", *Dict({{"UNIT", Variant("x")}}), empty, connection);
            }},
           {"Lib_DataAccess.UpdateTable",
            [&] { UpdateTable("CONTRACTLINE", empty, *keys, connection); }},
           {"Lib_DataAccess.InsertTable",
            [&] { InsertTable("CONTRACTLINE", empty, connection); }}}) {
    const Failure failure = CaughtFailure(call);
    EXPECT_EQ(failure.number(), db::kDatabaseStatementError) << source;
    EXPECT_NE(failure.description().find("METHOD: " + source), std::string::npos) << source;
  }
  EXPECT_EQ(CountRows("CONTRACTLINE", "UNIT = 'kg'"), 1);
}

// Keys of the dictionaries and names of the column arrays enter the SQL
// text; anything but a column name is refused before a statement runs.
TEST_F(DataAccessProcedures, NamesThatAreNoColumnsAreRefused) {
  AddLine(7, 3);
  db::ConnectionPtr connection = Connect();
  const auto keys = Dict({{"CONTRACTHEADERID", Variant(int32_t{7})}});
  const auto sneaky = Dict({{"UNIT='x' WHERE 1=1; --", Variant("y")}});
  const std::vector<std::function<void()>> calls{
      [&] { InsertTable("CONTRACTLINE", *sneaky, connection); },
      [&] { UpdateTable("CONTRACTLINE", *sneaky, *keys, connection); },
      [&] {
        UpdateTable("CONTRACTLINE", *Dict({{"UNIT", Variant("y")}}), *sneaky, connection);
      },
      [&] { DeleteTable("CONTRACTLINE", *sneaky, connection); },
      [&] {
        CheckIfExistsInTable("CONTRACTLINE", SafeArray::FromList({Variant("1=1 OR UNIT")}),
                             SafeArray::FromList({Variant("kg")}),
                             SafeArray::FromList({Variant(true)}), connection);
      }};
  for (const auto& call : calls) {
    EXPECT_EQ(CaughtFailure(call).number(), db::kUnsafeSqlArgument);
  }
  EXPECT_EQ(CountRows("CONTRACTLINE", "UNIT = 'kg'"), 1);
}

TEST_F(DataAccessProcedures, CloseProceduresEmptyTheReference) {
  db::ConnectionPtr connection = Connect();
  db::RecordsetPtr rows = connection->Open("SELECT * FROM CONTRACTLINE");
  CloseRecordset(rows);
  EXPECT_EQ(rows, nullptr);
  CloseRecordset(rows);  // already emptied: nothing happens
  db::ConnectionPtr same = connection;
  CloseConnection(connection);
  EXPECT_EQ(connection, nullptr);
  EXPECT_FALSE(same->IsOpen());
  CloseConnection(connection);
}

TEST_F(DataAccessProcedures, CloseRecordsetDiscardsThePendingEdit) {
  AddLine(7, 3);
  db::ConnectionPtr connection = Connect();
  db::RecordsetPtr rows = connection->Open("SELECT UNIT FROM CONTRACTLINE", db::CursorType::Static,
                                           db::LockType::Optimistic);
  rows->SetField("UNIT", Variant("pc"));
  CloseRecordset(rows);
  EXPECT_EQ(CountRows("CONTRACTLINE", "UNIT = 'kg'"), 1);
}

TEST_F(DataAccessProcedures, ConnectionRunsTheIsolationStatement) {
  db::StatementRecorder recorder;
  db::ConnectionPtr connection = GetTalvoConnection();
  ASSERT_EQ(recorder.statements().size(), 1u);
  EXPECT_EQ(recorder.statements()[0], "SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
  EXPECT_EQ(connection->command_timeout(), 60);
  EXPECT_EQ(connection->connection_timeout(), 5);
  EXPECT_EQ(connection->cursor_location(), 3);
}

// The configuration's "Ledra" text for a database that does not exist.
std::string Unreachable() {
  return "postgresql://talvo:topsecret@127.0.0.1:1/none?connect_timeout=2";
}

// Selects a configuration file without forgetting this thread's cached
// connection settings (as another process changing the site file would).
void SelectConfigurationKeepingTheCache(const std::string& folder, const std::string& content) {
  static int count = 0;
  const std::string path = folder + "/changed-" + std::to_string(++count) + ".xml";
  std::ofstream(path) << content;
  framework::SetConfigurationPath(path);
}

TEST_F(DataAccessProcedures, SettingsAreReadOncePerThread) {
  GetTalvoConnection();  // reads the configuration and caches the settings
  SelectConfigurationKeepingTheCache(database().folder(),
                                     "<talvo><log file=\"talvo.log\"/><connection name=\"Ledra\">" +
                                         Unreachable() + "</connection></talvo>");
  EXPECT_NO_THROW(GetTalvoConnection());  // the changed configuration is not read
  ResetConnectionSettingsCache();
  EXPECT_THROW(GetTalvoConnection(), Failure);  // now it is
}

TEST_F(DataAccessProcedures, NordeWinsOverPellam) {
  database().WriteConfiguration("<application key=\"Pellam\"><connection name=\"Ledra\">" +
                                Unreachable() +
                                "</connection></application>"
                                "<application key=\"Norde\"><connection name=\"Ledra\">" +
                                database().connection_text() + "</connection></application>");
  EXPECT_NO_THROW(GetTalvoConnection());
  database().WriteConfiguration("<application key=\"Pellam\"><connection name=\"Ledra\">" +
                                Unreachable() + "</connection></application>");
  EXPECT_THROW(GetTalvoConnection(), Failure);
}

TEST_F(DataAccessProcedures, UnreachableDatabaseIsNamedWithoutItsPassword) {
  database().WriteConfiguration("<application key=\"Norde\"><connection name=\"Ledra\">" +
                                Unreachable() + "</connection></application>");
  const Failure failure = CaughtFailure([] { GetTalvoConnection(); });
  EXPECT_EQ(failure.number(), db::kDatabaseCannotConnect);
  EXPECT_NE(failure.description().find("talvo:***@127.0.0.1:1/none"), std::string::npos)
      << failure.description();
  EXPECT_EQ(failure.description().find("topsecret"), std::string::npos);
  EXPECT_NE(failure.description().find("METHOD: Lib_DataAccess.GetTalvoConnection"),
            std::string::npos);
}

TEST_F(DataAccessProcedures, HalfReadSettingsAreNotCached) {
  // A timeout that is no number fails the read; once the configuration is
  // mended, the same thread reads it again (nothing half-read was kept).
  SelectConfigurationKeepingTheCache(
      database().folder(),
      "<talvo><log file=\"talvo.log\"/><connection name=\"Ledra\">" + database().connection_text() +
          "</connection><section name=\"CONNECTIONS\"><value "
          "key=\"LedraConnection_CommandTimeout\">60</value><value "
          "key=\"LedraConnection_ConnectionTimeout\">soon</value></section></talvo>");
  EXPECT_THROW(GetTalvoConnection(), Failure);
  SelectConfigurationKeepingTheCache(
      database().folder(),
      "<talvo><log file=\"talvo.log\"/><connection name=\"Ledra\">" + database().connection_text() +
          "</connection><section name=\"CONNECTIONS\"><value "
          "key=\"LedraConnection_CommandTimeout\">60</value><value "
          "key=\"LedraConnection_ConnectionTimeout\">7</value></section></talvo>");
  db::ConnectionPtr connection;
  EXPECT_NO_THROW(connection = GetTalvoConnection());
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->command_timeout(), 60);
  EXPECT_EQ(connection->connection_timeout(), 7);
}

}  // namespace
}  // namespace talvo
