// The parts of the data layer that need no database: reading connection
// texts, finding an updatable set's table, the filter language and the
// value conversions shared by the engines.
#include <gtest/gtest.h>

#include <map>

#include "foundation/data_access/connection.h"
#include "foundation/data_access/database_error.h"
#include "foundation/data_access/recordset/recordset_filter.h"
#include "foundation/data_access/recordset/recordset_sql.h"
#include "foundation/data_access/value_kind.h"
#include "foundation/errors/failure.h"
#include "foundation/values/text.h"

namespace talvo::db {
namespace {

TEST(DataAccessConnectionText, NamesTheEngine) {
  EXPECT_EQ(EngineOf("sqlite:/tmp/x.db"), Engine::SQLite);
  EXPECT_EQ(EngineOf("SQLite:relative.db"), Engine::SQLite);
  EXPECT_EQ(EngineOf("postgresql://u:p@h:5432/db"), Engine::PostgreSQL);
  EXPECT_EQ(EngineOf("postgres://h/db"), Engine::PostgreSQL);
  EXPECT_EQ(EngineOf("postgresql:host=h dbname=db"), Engine::PostgreSQL);
}

TEST(DataAccessConnectionText, UnknownFormFailsWithoutThePassword) {
  try {
    EngineOf("Provider=SQLOLEDB;Password=secret;");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kDatabaseCannotConnect);
    EXPECT_EQ(failure.description().find("secret"), std::string::npos) << failure.description();
  }
}

TEST(DataAccessConnectionText, RedactsPasswords) {
  const std::map<std::string, std::string> cases{
      {"postgresql://user:secret@host:5432/db", "postgresql://user:***@host:5432/db"},
      {"postgresql://user@host/db", "postgresql://user@host/db"},
      {"postgresql://user:p%40ss@host/db?sslmode=disable",
       "postgresql://user:***@host/db?sslmode=disable"},
      {"postgresql://host/db?user=u&password=secret", "postgresql://host/db?user=u&password=***"},
      {"postgresql:host=h password=secret dbname=d", "postgresql:host=h password=*** dbname=d"},
      {"postgresql:host=h password = 'se cret' dbname=d",
       "postgresql:host=h password = *** dbname=d"},
      {"sqlite:/var/lib/talvo/contracts.db", "sqlite:/var/lib/talvo/contracts.db"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(RedactConnectionText(text), expected);
}

// The driver's messages quote what it could not read, a password included.
TEST(DataAccessConnectionText, RedactsPasswordsInMessages) {
  struct Case {
    const char* text;
    const char* message;
    const char* expected;
  };
  const Case cases[] = {
      {"postgresql://u:se%zzret@h/db", R"(invalid percent-encoded token: "se%zzret")",
       R"(invalid percent-encoded token: "***")"},
      {"postgresql://u:p%40ss@h/db", "user u, p@ss and p%40ss", "user u, *** and ***"},
      {"postgresql://h/db?password=qs", "qs qs", "*** ***"},
      {"postgresql:host=h password='se cret' x", "after 'se cret' x", "after *** x"},
      {"postgresql:host=h password=plain x", R"(missing "=" after "plain x")",
       R"(missing "=" after "*** x")"},
      {"postgresql://u@h/db", "no password here", "no password here"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RedactPasswordsIn(c.message, c.text), c.expected) << c.text;
  }
}

// End to end: a text libpq refuses leaves no trace of its password in the
// failure.
TEST(DataAccessConnectionText, ConnectionFailureShowsNoPassword) {
  for (const char* text : {"postgresql://u:se%zzret@127.0.0.1:1/db",
                           "postgresql:host=127.0.0.1 port=1 password=se%zzret dbname"}) {
    try {
      OpenConnection(ConnectionSettings{text}, false);
      ADD_FAILURE() << text << " connected";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.description().find("zzret"), std::string::npos) << failure.description();
    }
  }
}

TEST(DataAccessBaseTable, FindsTheTableAfterFrom) {
  struct Case {
    const char* sql;
    const char* table;
    const char* qualifier;
  };
  const Case cases[] = {
      {"SELECT * FROM CONTRACTHEADER WHERE 0=1", "CONTRACTHEADER", "CONTRACTHEADER"},
      {" SELECT EXPIRED,STATUS FROM alert WHERE EXPIRED = 0", "ALERT", "alert"},
      {"SELECT L.PRICE FROM CONTRACTLINE L INNER JOIN CONTRACTHEADER H ON 1=1", "CONTRACTLINE",
       "L"},
      {"SELECT X FROM dbo.[CONTRACTPRICE] AS P WHERE 1=1", "CONTRACTPRICE", "P"},
      {"SELECT (SELECT MAX(A) FROM OTHER) AS M FROM CONTRACTLINE WHERE 'FROM X' = ''",
       "CONTRACTLINE", "CONTRACTLINE"},
  };
  for (const Case& c : cases) {
    auto table = FindBaseTable(c.sql);
    ASSERT_TRUE(table) << c.sql;
    EXPECT_EQ(table->name, c.table) << c.sql;
    EXPECT_EQ(table->qualifier, c.qualifier) << c.sql;
  }
  EXPECT_FALSE(FindBaseTable("UPDATE CONTRACTLINE SET PRICE = 1"));
  EXPECT_FALSE(FindBaseTable("SELECT 1"));
}

TEST(DataAccessBaseTable, PrependsKeyColumnsAfterSelectAndTop) {
  const std::vector<std::string> keys{"T.K1 AS H1", "T.K2 AS H2"};
  EXPECT_EQ(*PrependSelectItems("SELECT A FROM T", keys),
            "SELECT T.K1 AS H1, T.K2 AS H2, A FROM T");
  EXPECT_EQ(*PrependSelectItems("SELECT TOP 1 * FROM T", keys),
            "SELECT TOP 1 T.K1 AS H1, T.K2 AS H2, * FROM T");
  EXPECT_EQ(*PrependSelectItems("SELECT TOP (5) A FROM T", keys),
            "SELECT TOP (5) T.K1 AS H1, T.K2 AS H2, A FROM T");
  EXPECT_FALSE(PrependSelectItems("SELECT DISTINCT A FROM T", keys));
  EXPECT_FALSE(PrependSelectItems("SELECT A, COUNT(*) FROM T GROUP BY A", keys));
  EXPECT_FALSE(PrependSelectItems("SELECT A FROM T UNION SELECT B FROM U", keys));
}

// A filter over one row given as name -> value.
bool Matches(const std::string& criteria, const std::map<std::string, Variant>& row) {
  return ParseFilter(criteria)->Matches([&](std::string_view name) {
    auto found = row.find(UpperCase(name));
    if (found == row.end()) throw std::runtime_error("no field " + std::string(name));
    return found->second;
  });
}

TEST(DataAccessFilter, EvaluatesCriteria) {
  const std::map<std::string, Variant> row{
      {"PRODID", Variant(int32_t{7})},
      {"ADMINOFFICE", Variant::Null()},
      {"COMMCODE", Variant("AB-100")},
      {"PRICE", Variant(2.5)},
      {"EXPIRYDATE", Variant(DateTime::FromParts(2024, 5, 1))},
      {"TITLE", Variant("O'Brien")},
  };
  const std::pair<const char*, bool> cases[] = {
      {"PRODID = 7", true},
      {"PRODID <> 7", false},
      {"PRODID = 7.0", true},
      {"PRODID > 6 AND PRODID < 8", true},
      {"PRODID >= 8 OR PRICE <= 2.5", true},
      {"ADMINOFFICE = NULL", true},
      {"ADMINOFFICE <> NULL", false},
      {"ADMINOFFICE IS NULL AND COMMCODE IS NOT NULL", true},
      {"ADMINOFFICE = 'north'", false},
      {"ADMINOFFICE <> 'north'", false},  // a null field satisfies no comparison
      {"COMMCODE = 'ab-100'", true},      // text ignores case
      {"COMMCODE LIKE 'ab*'", true},
      {"COMMCODE LIKE '%100'", true},
      {"COMMCODE LIKE 'a%1*0'", true},
      {"COMMCODE LIKE 'B*'", false},
      {"EXPIRYDATE >= #2024-05-01#", true},
      {"EXPIRYDATE < #05/01/2024#", false},
      {"TITLE = 'O''Brien'", true},
      {"NOT PRODID = 7", false},
      {"(PRODID = 7 AND ADMINOFFICE = NULL) OR (PRODID = 7 AND ADMINOFFICE = 'x')", true},
      {"(PRODID = 8 AND ADMINOFFICE = NULL) OR ( COMMCODE = 'AB-100' AND PRODID = NULL)", false},
      {"prodid=7 and(commcode='AB-100')", true},
  };
  for (const auto& [criteria, expected] : cases) {
    EXPECT_EQ(Matches(criteria, row), expected) << criteria;
  }
}

TEST(DataAccessFilter, RejectsMalformedCriteria) {
  for (const char* criteria :
       {"PRODID", "PRODID = ", "PRODID = 'open", "(PRODID = 1", "PRODID = 1 AND", "PRODID ~ 1",
        "PRODID < NULL", "= 1", "EXPIRYDATE = #not a date#", "A = 1 B = 2"}) {
    try {
      ParseFilter(criteria);
      ADD_FAILURE() << "accepted: " << criteria;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), rs::kBadArguments) << criteria;
    }
  }
}

TEST(DataAccessValues, WholeNumbersAre32BitWhenTheyFit) {
  EXPECT_EQ(WholeNumber(42).type(), VarType::Long);
  EXPECT_EQ(WholeNumber(-2147483648LL).type(), VarType::Long);
  EXPECT_EQ(WholeNumber(2147483648LL).type(), VarType::Double);
  EXPECT_EQ(WholeNumber(3000000000LL).ToDouble(), 3000000000.0);
}

TEST(DataAccessValues, ColumnKindsConvertWhatIsStored) {
  EXPECT_EQ(CoerceForColumn(Variant(true), ValueKind::Integer, "F").ToLong(), 1);
  EXPECT_EQ(CoerceForColumn(Variant(false), ValueKind::Integer, "F").ToLong(), 0);
  EXPECT_EQ(CoerceForColumn(Variant("12"), ValueKind::Integer, "N").type(), VarType::Long);
  EXPECT_TRUE(CoerceForColumn(Variant(), ValueKind::Text, "T").IsNull());
  EXPECT_EQ(CoerceForColumn(Variant("2024-02-29"), ValueKind::Date, "D").ToDate(),
            DateTime::FromParts(2024, 2, 29));
  EXPECT_EQ(CoerceForColumn(Variant(int32_t{5}), ValueKind::Text, "T").ToString(), "5");
  try {
    CoerceForColumn(Variant("abc"), ValueKind::Double, "QUANTITY");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), err::kTypeMismatch);
    EXPECT_NE(failure.description().find("QUANTITY"), std::string::npos);
  }
}

TEST(DataAccessValues, TimestampsRoundTripToTheMicrosecond) {
  const DateTime noon = DateTime::FromParts(2024, 3, 31, 12, 34, 56);
  EXPECT_EQ(TimestampText(noon), "2024-03-31 12:34:56.000000");
  EXPECT_EQ(*ParseTimestamp("2024-03-31 12:34:56"), noon);
  EXPECT_EQ(*ParseTimestamp("2024-03-31"), DateTime::FromParts(2024, 3, 31));
  const DateTime fraction = DateTime::FromSerial(noon.serial + 0.25 / 86400);
  EXPECT_NEAR(ParseTimestamp(TimestampText(fraction))->serial, fraction.serial, 1e-10);
  EXPECT_FALSE(ParseTimestamp("infinity"));
  EXPECT_EQ(DoubleText(0.1), "0.1");
  EXPECT_EQ(DoubleText(2.5), "2.5");
}

}  // namespace
}  // namespace talvo::db
