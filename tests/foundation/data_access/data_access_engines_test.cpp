// The SQL the components write, end to end on both engines: every
// statement here is written as the components write it (SQL Server
// dialect) and must mean the same on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include "foundation/data_access/lib_data_access.h"
#include "foundation/data_access/sql/dialect.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "tests/support/test_database.h"

namespace talvo::db {
namespace {

using testing::DatabaseTest;

class DataAccessEngines : public DatabaseTest {
 protected:
  void AddHeader(int32_t partner, const std::string& currency, const std::string& expiry) {
    Execute("INSERT CONTRACTHEADER(TITLE,BUSINESSPARTNERID,CURRENCYCODE,EXPIRYDATE) VALUES (" +
            SqlText("H") + "," + SqlLong(partner) + "," + SqlText(currency) + "," + expiry + ")");
  }
  void AddLine(int32_t header, int32_t line, const std::string& prodid,
               const std::string& commcode = "'C1'") {
    Execute("INSERT CONTRACTLINE(CONTRACTHEADERID,CONTRACTLINEID,PRODID,COMMCODE) VALUES (" +
            SqlLong(header) + "," + SqlLong(line) + "," + prodid + "," + commcode + ")");
  }
  std::vector<Variant> Column(const std::string& sql) {
    RecordsetPtr rows = database().Connect()->Open(sql);
    std::vector<Variant> values;
    for (; !rows->IsEOF(); rows->MoveNext()) values.push_back(rows->Field(int32_t{0}));
    return values;
  }
};

TEST_F(DataAccessEngines, TopLimitsTheRows) {
  for (int i = 0; i < 3; ++i) AddHeader(i, "EUR", "NULL");
  EXPECT_EQ(Column("SELECT TOP 2 CONTRACTHEADERID FROM CONTRACTHEADER ORDER BY "
                   "CONTRACTHEADERID")
                .size(),
            2u);
  EXPECT_EQ(Column("SELECT TOP 1 BUSINESSPARTNERID FROM CONTRACTHEADER ORDER BY "
                   "BUSINESSPARTNERID DESC")[0]
                .ToLong(),
            2);
}

TEST_F(DataAccessEngines, InsertWithoutInto) {
  Execute(
      "INSERT CONTRACTPRICE(CONTRACTHEADERID,CONTRACTLINEID,QUANTITY,PRICE) VALUES (1,1,10,2.5)");
  EXPECT_EQ(CountRows("CONTRACTPRICE"), 1);
}

TEST_F(DataAccessEngines, IsolationStatementRunsOnEveryConnection) {
  ConnectionPtr connection = Connect();  // runs it once already
  EXPECT_NO_THROW(connection->Execute("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
  EXPECT_NO_THROW(connection->Execute("SELECT 1"));
}

TEST_F(DataAccessEngines, NullSortsBelowEveryValue) {
  AddLine(1, 1, "NULL");
  AddLine(1, 2, "5");
  AddLine(1, 3, "9");
  const auto desc = Column("SELECT CONTRACTLINEID FROM CONTRACTLINE ORDER BY PRODID DESC");
  ASSERT_EQ(desc.size(), 3u);
  EXPECT_EQ(desc[0].ToLong(), 3);
  EXPECT_EQ(desc[2].ToLong(), 1);  // the commodity line (no product) comes last
  const auto asc = Column("SELECT CONTRACTLINEID FROM CONTRACTLINE ORDER BY PRODID");
  EXPECT_EQ(asc[0].ToLong(), 1);
}

TEST_F(DataAccessEngines, DateMinusWholeDays) {
  AddHeader(1, "EUR", SqlDate(DateTime::FromParts(2024, 3, 31)));
  const auto count_where = [&](const std::string& condition) {
    return CountRows("CONTRACTHEADER B", condition);
  };
  EXPECT_EQ(count_where("B.EXPIRYDATE - 30 <= " + SqlDate(DateTime::FromParts(2024, 3, 1))), 1);
  EXPECT_EQ(count_where("B.EXPIRYDATE - 30 <= " + SqlDate(DateTime::FromParts(2024, 2, 29))), 0);
  EXPECT_EQ(count_where("B.EXPIRYDATE + 1 > " + SqlDate(DateTime::FromParts(2024, 3, 31, 23))), 1);
  EXPECT_EQ(count_where("B.EXPIRYDATE - 0.5 < " + SqlDate(DateTime::FromParts(2024, 3, 31))), 1);
}

TEST_F(DataAccessEngines, DatesCompareAndOrderAsDates) {
  AddHeader(1, "EUR", SqlDate(DateTime::FromParts(2024, 12, 1)));
  AddHeader(2, "EUR", SqlDate(DateTime::FromParts(2024, 2, 1, 10, 30)));
  AddHeader(3, "EUR", "NULL");
  const auto order = Column(
      "SELECT BUSINESSPARTNERID FROM CONTRACTHEADER WHERE EXPIRYDATE IS "
      "NOT NULL ORDER BY EXPIRYDATE DESC");
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].ToLong(), 1);
  const Variant date =
      QueryValue("SELECT EXPIRYDATE FROM CONTRACTHEADER WHERE BUSINESSPARTNERID=2");
  EXPECT_EQ(date.type(), VarType::Date);
  EXPECT_EQ(date.ToDate(), DateTime::FromParts(2024, 2, 1, 10, 30));
  EXPECT_EQ(CountRows("CONTRACTHEADER",
                      "EXPIRYDATE > " + SqlDate(DateTime::FromParts(2024, 2, 1, 10, 29))),
            2);
}

TEST_F(DataAccessEngines, DateTextIsStoredAsADate) {
  // A date passed as text (SqlText) still becomes a date, as SQL Server
  // converts it; a text that is no date is refused on both engines.
  AddHeader(1, "EUR", SqlText("2024-03-31"));
  EXPECT_EQ(QueryValue("SELECT EXPIRYDATE FROM CONTRACTHEADER").type(), VarType::Date);
  EXPECT_EQ(
      CountRows("CONTRACTHEADER", "EXPIRYDATE - 30 = " + SqlDate(DateTime::FromParts(2024, 3, 1))),
      1);
  EXPECT_THROW(AddHeader(2, "EUR", SqlText("not a date")), Failure);
  EXPECT_EQ(CountRows("CONTRACTHEADER"), 1);
}

TEST_F(DataAccessEngines, InsertFromParenthesisedSelect) {
  AddLine(1, 1, "5");
  AddLine(1, 2, "6");
  Execute(
      "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, PRODID) ( SELECT 2, "
      "CONTRACTLINEID, PRODID FROM CONTRACTLINE WHERE CONTRACTHEADERID = 1 )");
  EXPECT_EQ(CountRows("CONTRACTLINE", "CONTRACTHEADERID = 2"), 2);
}

TEST_F(DataAccessEngines, EmptyInListFailsAndChangesNothing) {
  AddLine(1, 1, "5");
  try {
    Execute("DELETE FROM CONTRACTLINE WHERE CONTRACTLINEID IN ()");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kDatabaseStatementError);
  }
  EXPECT_EQ(CountRows("CONTRACTLINE"), 1);
}

TEST_F(DataAccessEngines, EmptyTextFails) {
  for (const char* text : {"", "   "}) {
    try {
      Execute(text);
      ADD_FAILURE() << "no failure for '" << text << "'";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), kCommandTextNotSet);
    }
  }
}

TEST_F(DataAccessEngines, IdentityIsNotReusedAfterDelete) {
  AddHeader(1, "EUR", "NULL");
  AddHeader(2, "EUR", "NULL");
  const int32_t highest = QueryValue("SELECT MAX(CONTRACTHEADERID) FROM CONTRACTHEADER").ToLong();
  Execute("DELETE FROM CONTRACTHEADER WHERE CONTRACTHEADERID = " + SqlLong(highest));
  AddHeader(3, "EUR", "NULL");
  EXPECT_GT(QueryValue("SELECT MAX(CONTRACTHEADERID) FROM CONTRACTHEADER").ToLong(), highest);
}

TEST_F(DataAccessEngines, ColumnNamesComeBackInUpperCase) {
  AddHeader(1, "EUR", "NULL");
  RecordsetPtr rows = database().Connect()->Open(
      "select contractheaderid, title as MyTitle, count(*) as n from contractheader group by "
      "contractheaderid, title");
  ASSERT_EQ(rows->FieldCount(), 3);
  EXPECT_EQ(rows->FieldName(0), "CONTRACTHEADERID");
  EXPECT_EQ(rows->FieldName(1), "MYTITLE");
  EXPECT_EQ(rows->FieldName(2), "N");
  EXPECT_EQ(rows->Field("mytitle").ToString(), "H");
}

TEST_F(DataAccessEngines, WholeNumbersComeBackAs32BitIntegers) {
  AddHeader(7, "EUR", "NULL");
  AddHeader(8, "EUR", "NULL");
  for (const char* sql :
       {"SELECT COUNT(*) FROM CONTRACTHEADER", "SELECT SUM(BUSINESSPARTNERID) FROM CONTRACTHEADER",
        "SELECT MAX(CONTRACTHEADERID) FROM CONTRACTHEADER",
        "SELECT BUSINESSPARTNERID FROM CONTRACTHEADER", "SELECT HEADERSTATUS FROM CONTRACTHEADER",
        "SELECT VALUECONTROL FROM CONTRACTHEADER", "SELECT 3 + 4"}) {
    EXPECT_EQ(QueryValue(sql).type(), VarType::Long) << sql;
  }
  EXPECT_EQ(QueryValue("SELECT SUM(BUSINESSPARTNERID) FROM CONTRACTHEADER").ToLong(), 15);
  // Beyond 32 bits a double keeps the value.
  EXPECT_EQ(QueryValue("SELECT 3000000000 * 2").ToDouble(), 6000000000.0);
  EXPECT_EQ(QueryValue("SELECT 2.5").type(), VarType::Double);
  EXPECT_TRUE(QueryValue("SELECT MAX(MINAMOUNT) FROM CONTRACTHEADER").IsNull());
}

TEST_F(DataAccessEngines, FlagsAreOneAndZeroAndNeverNull) {
  AddHeader(1, "EUR", "NULL");
  const Variant flag = QueryValue("SELECT AUTHORISEALLBUYERS FROM CONTRACTHEADER");
  EXPECT_EQ(flag.type(), VarType::Long);
  EXPECT_EQ(flag.ToLong(), 0);
  Execute("UPDATE CONTRACTHEADER SET VALUECONTROL = 1");
  EXPECT_EQ(CountRows("CONTRACTHEADER", "VALUECONTROL = 1 AND EXPORTED = 0"), 1);
  EXPECT_THROW(Execute("UPDATE CONTRACTHEADER SET EXPORTED = NULL"), Failure);
}

TEST_F(DataAccessEngines, TextComparesWithoutRegardToCase) {
  AddHeader(1, "eur", "NULL");
  AddHeader(2, "EUR", "NULL");
  AddHeader(3, "usd", "NULL");
  EXPECT_EQ(CountRows("CONTRACTHEADER", "CURRENCYCODE = 'Eur'"), 2);
  EXPECT_EQ(CountRows("CONTRACTHEADER", "CURRENCYCODE IN ('EUR', 'USD')"), 3);
  EXPECT_EQ(CountRows("CONTRACTHEADER", "CURRENCYCODE LIKE 'e%'"), 2);
  EXPECT_EQ(Column("SELECT CURRENCYCODE FROM CONTRACTHEADER GROUP BY CURRENCYCODE").size(), 2u);
  Execute("UPDATE CONTRACTHEADER SET TITLE = 'banana' WHERE BUSINESSPARTNERID = 1");
  Execute("UPDATE CONTRACTHEADER SET TITLE = 'Apple' WHERE BUSINESSPARTNERID = 2");
  Execute("UPDATE CONTRACTHEADER SET TITLE = 'cherry' WHERE BUSINESSPARTNERID = 3");
  const auto titles = Column("SELECT TITLE FROM CONTRACTHEADER ORDER BY TITLE");
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[0].ToString(), "Apple");
  EXPECT_EQ(titles[1].ToString(), "banana");
}

TEST_F(DataAccessEngines, TimeoutZeroMeansNoLimit) {
  for (int32_t timeout : {0, 5}) {
    ConnectionSettings settings;
    settings.text = database().connection_text();
    settings.command_timeout = timeout;
    settings.connection_timeout = timeout;
    ConnectionPtr connection = OpenConnection(settings);
    RecordsetPtr setting = connection->Open(engine() == Engine::SQLite ? "PRAGMA busy_timeout"
                                                                       : "SHOW statement_timeout");
    const std::string value = setting->Field(int32_t{0}).ToString();
    if (engine() == Engine::SQLite) {
      // SQLite waits for a lock as long as the command timeout allows.
      EXPECT_EQ(value, timeout == 0 ? "2147483647" : "5000");
    } else {
      EXPECT_EQ(value, timeout == 0 ? "0" : "5s");
    }
  }
}

}  // namespace
}  // namespace talvo::db
