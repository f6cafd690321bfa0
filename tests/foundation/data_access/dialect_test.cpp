// AdaptSql: each case is SQL Server text as the components build it, the
// engine it is adapted for, and the exact text the engine receives.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "foundation/data_access/sql/dialect.h"
#include "foundation/data_access/sql/sql_rewrites.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"

namespace talvo::db {
namespace {

// Which engines a case runs on. Both yields one SQLite and one PostgreSQL run in EngineCases,
// while SQLite or PostgreSQL restricts the case to that engine. So a statement whose adapted text
// differs per engine appears twice in kCases, once per value.
enum class On { Both, SQLite, PostgreSQL };

// One row of kCases: SQL Server text, the engines it applies to, and the exact text AdaptSql must
// return. Rows meant to come back unchanged repeat the input as expected text.
struct AdaptCase {
  // Becomes part of the gtest name, so it must be unique within an engine and hold only letters,
  // digits and underscores.
  const char* name;
  const char* input;
  // Read only by EngineCases, which turns it into one or two EngineCase entries.
  On on;
  // Compared byte for byte, blanks included. For example, InsertSelectParentheses expects two
  // spaces where the opening parenthesis was removed.
  const char* expected;
};

// Cases whose text must come back unchanged use the input as expected text.
const AdaptCase kCases[] = {
    // SELECT TOP n -> LIMIT n at the end of the same (sub)query.
    {"TopOne",
     "SELECT TOP 1 CONTRACTHEADERID FROM CONTRACTLINE WHERE CONTRACTHEADERID=7 AND "
     "CONTRACTLINEID=3",
     On::Both,
     "SELECT CONTRACTHEADERID FROM CONTRACTLINE WHERE CONTRACTHEADERID=7 AND CONTRACTLINEID=3 "
     "LIMIT 1"},
    {"TopOneColumnList", "SELECT TOP 1 SHIPTOADDR, SHIPFMADDR FROM CONTRACTHEADER WHERE X=1",
     On::Both, "SELECT SHIPTOADDR, SHIPFMADDR FROM CONTRACTHEADER WHERE X=1 LIMIT 1"},
    {"TopLowerCase", "select top 5 x from t", On::Both, "select x from t LIMIT 5"},
    {"TopMixedCase", "Select Top 2 X From T", On::Both, "Select X From T LIMIT 2"},
    {"TopDistinct", "SELECT DISTINCT TOP 2 A FROM T", On::Both, "SELECT DISTINCT A FROM T LIMIT 2"},
    {"TopParenthesisedCount", "SELECT TOP (3) A FROM T", On::Both, "SELECT A FROM T LIMIT 3"},
    {"TopInSubquery", "SELECT A FROM T WHERE B IN (SELECT TOP 1 B FROM U WHERE C=1) AND D=2",
     On::Both, "SELECT A FROM T WHERE B IN (SELECT B FROM U WHERE C=1 LIMIT 1) AND D=2"},
    {"TopAtTwoLevels", "SELECT TOP 1 A FROM (SELECT TOP 10 A FROM T ) Q", On::Both,
     "SELECT A FROM (SELECT A FROM T LIMIT 10 ) Q LIMIT 1"},
    {"TopBeforeTrailingComment", "SELECT TOP 1 A FROM T -- newest\n", On::Both,
     "SELECT A FROM T LIMIT 1 -- newest\n"},
    {"TopBeforeSemicolon", "SELECT TOP 1 A FROM T;", On::Both, "SELECT A FROM T LIMIT 1;"},
    {"TopWithOrderBySQLite",
     "SELECT TOP 1 PRICE FROM CONTRACTLINE WHERE BUSINESSPARTNERID = 4 ORDER BY PRODID DESC, "
     "COMMCODE DESC, ADMINOFFICE DESC",
     On::SQLite,
     "SELECT PRICE FROM CONTRACTLINE WHERE BUSINESSPARTNERID = 4 ORDER BY PRODID DESC, COMMCODE "
     "DESC, ADMINOFFICE DESC LIMIT 1"},
    {"TopWithOrderByPostgreSQL",
     "SELECT TOP 1 PRICE FROM CONTRACTLINE WHERE BUSINESSPARTNERID = 4 ORDER BY PRODID DESC, "
     "COMMCODE DESC, ADMINOFFICE DESC",
     On::PostgreSQL,
     "SELECT PRICE FROM CONTRACTLINE WHERE BUSINESSPARTNERID = 4 ORDER BY PRODID DESC NULLS LAST, "
     "COMMCODE DESC NULLS LAST, ADMINOFFICE DESC NULLS LAST LIMIT 1"},
    // TOP that is not SQL Server's row limit, or has no LIMIT equivalent.
    {"TopInsideStringStays", "SELECT A FROM T WHERE B = 'SELECT TOP 1 X'", On::Both,
     "SELECT A FROM T WHERE B = 'SELECT TOP 1 X'"},
    {"TopInsideCommentStays", "SELECT A FROM T /* SELECT TOP 1 */ WHERE B IN (1)", On::Both,
     "SELECT A FROM T /* SELECT TOP 1 */ WHERE B IN (1)"},
    {"TopAsQuotedNameStays", "SELECT \"TOP\", TOPIC FROM T", On::Both,
     "SELECT \"TOP\", TOPIC FROM T"},
    {"TopInCompoundQueryStays", "SELECT TOP 1 A FROM T UNION SELECT B FROM U", On::Both,
     "SELECT TOP 1 A FROM T UNION SELECT B FROM U"},
    {"TopPercentStays", "SELECT TOP 10 PERCENT A FROM T", On::Both,
     "SELECT TOP 10 PERCENT A FROM T"},
    // INSERT without INTO.
    {"InsertWithoutInto",
     "INSERT CONTRACTDELSCHEDULE(CONTRACTHEADERID,CONTRACTLINEID,QUANTITY) VALUES (7,3,2.5)",
     On::PostgreSQL,
     "INSERT INTO CONTRACTDELSCHEDULE(CONTRACTHEADERID,CONTRACTLINEID,QUANTITY) VALUES (7,3,2.5)"},
    {"InsertWithoutIntoSQLite",
     "INSERT CONTRACTDELSCHEDULE(CONTRACTHEADERID,CONTRACTLINEID,QUANTITY) VALUES (7,3,2.5)",
     On::SQLite,
     "INSERT INTO CONTRACTDELSCHEDULE(CONTRACTHEADERID,CONTRACTLINEID,QUANTITY) VALUES "
     "(7,3,(25/1e1))"},
    {"InsertWithoutIntoLowerCase", "insert t values (1)", On::Both, "insert INTO t values (1)"},
    {"InsertWithoutIntoQualifiedName", "INSERT dbo.T (A) VALUES (1)", On::Both,
     "INSERT INTO dbo.T (A) VALUES (1)"},
    {"InsertIntoStays",
     "INSERT INTO CONTRACTDELSCHEDULE( CONTRACTHEADERID,  CONTRACTLINEID, DELIVERYDATE, QUANTITY "
     ") VALUES(7, 3, TALVO_DATE('2024-01-31 00:00:00'), 2)",
     On::Both,
     "INSERT INTO CONTRACTDELSCHEDULE( CONTRACTHEADERID,  CONTRACTLINEID, DELIVERYDATE, QUANTITY "
     ") VALUES(7, 3, TALVO_DATE('2024-01-31 00:00:00'), 2)"},
    {"InsertOrReplaceStays", "INSERT OR REPLACE INTO T(A) VALUES (1)", On::Both,
     "INSERT OR REPLACE INTO T(A) VALUES (1)"},
    {"InsertEveryStatement", "INSERT T(A) VALUES (1); INSERT T(A) VALUES (2)", On::Both,
     "INSERT INTO T(A) VALUES (1); INSERT INTO T(A) VALUES (2)"},
    {"InsertInsideStringStays", "UPDATE T SET A = 'INSERT T(A) VALUES (1)'", On::Both,
     "UPDATE T SET A = 'INSERT T(A) VALUES (1)'"},
    // INSERT ... ( SELECT ... ): the parentheses go.
    {"InsertSelectParentheses",
     "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE) ( SELECT 9,4, "
     "QUANTITY, PRICE FROM CONTRACTPRICE WHERE CONTRACTHEADERID =7 AND CONTRACTLINEID = 3)",
     On::Both,
     "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE)  SELECT 9,4, "
     "QUANTITY, PRICE FROM CONTRACTPRICE WHERE CONTRACTHEADERID =7 AND CONTRACTLINEID = 3"},
    {"InsertSelectParenthesesNoColumns", "INSERT INTO T(SELECT A FROM U)", On::Both,
     "INSERT INTO T SELECT A FROM U"},
    {"InsertSelectAllRulesSQLite", "INSERT T (A) (SELECT TOP 1 A FROM U ORDER BY A)", On::SQLite,
     "INSERT INTO T (A) SELECT A FROM U ORDER BY A LIMIT 1"},
    {"InsertSelectAllRulesPostgreSQL", "INSERT T (A) (SELECT TOP 1 A FROM U ORDER BY A)",
     On::PostgreSQL, "INSERT INTO T (A) SELECT A FROM U ORDER BY A NULLS FIRST LIMIT 1"},
    {"InsertValuesParenthesesStay", "INSERT INTO T (A) VALUES ((1+2))", On::Both,
     "INSERT INTO T (A) VALUES ((1+2))"},
    {"InsertSelectFollowedByMoreStays", "INSERT INTO T (A) (SELECT A FROM U) UNION (SELECT 1)",
     On::Both, "INSERT INTO T (A) (SELECT A FROM U) UNION (SELECT 1)"},
    // Isolation level.
    {"IsolationSQLite", "SET TRANSACTION ISOLATION LEVEL READ COMMITTED", On::SQLite,
     "SELECT 1 WHERE 0=1"},
    {"IsolationPostgreSQL", "SET TRANSACTION ISOLATION LEVEL READ COMMITTED", On::PostgreSQL,
     "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED"},
    {"IsolationLowerCaseWithSemicolon", "set transaction isolation level read committed;",
     On::PostgreSQL, "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED;"},
    {"IsolationSerializable", "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", On::PostgreSQL,
     "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL SERIALIZABLE"},
    {"IsolationSnapshotStays", "SET TRANSACTION ISOLATION LEVEL SNAPSHOT", On::Both,
     "SET TRANSACTION ISOLATION LEVEL SNAPSHOT"},
    // ORDER BY: NULL lowest on PostgreSQL, SQLite already sorts so.
    {"OrderByImpliedAscSQLite",
     "SELECT * FROM CONTRACTPRICE WHERE CONTRACTHEADERID = 7 ORDER BY QUANTITY", On::SQLite,
     "SELECT * FROM CONTRACTPRICE WHERE CONTRACTHEADERID = 7 ORDER BY QUANTITY"},
    {"OrderByImpliedAsc",
     "SELECT * FROM CONTRACTPRICE WHERE CONTRACTHEADERID = 7 ORDER BY QUANTITY", On::PostgreSQL,
     "SELECT * FROM CONTRACTPRICE WHERE CONTRACTHEADERID = 7 ORDER BY QUANTITY NULLS FIRST"},
    {"OrderByExplicitAsc", "SELECT A FROM T ORDER BY CONTRACTLINEID ASC", On::PostgreSQL,
     "SELECT A FROM T ORDER BY CONTRACTLINEID ASC NULLS FIRST"},
    {"OrderByLowerCase", "select a from t order by a desc", On::PostgreSQL,
     "select a from t order by a desc NULLS LAST"},
    {"OrderByMixedList",
     "SELECT A FROM T ORDER BY A.BUSINESSPARTNERID,A.BUYERID DESC, B.LINESTATUS ", On::PostgreSQL,
     "SELECT A FROM T ORDER BY A.BUSINESSPARTNERID NULLS FIRST,A.BUYERID DESC NULLS LAST, "
     "B.LINESTATUS NULLS FIRST "},
    {"OrderByOwnNullsStays", "SELECT A FROM T ORDER BY A NULLS LAST, B", On::PostgreSQL,
     "SELECT A FROM T ORDER BY A NULLS LAST, B NULLS FIRST"},
    {"OrderByExpressions", "SELECT A FROM T ORDER BY COALESCE(A, B), UPPER(C) DESC", On::PostgreSQL,
     "SELECT A FROM T ORDER BY COALESCE(A, B) NULLS FIRST, UPPER(C) DESC NULLS LAST"},
    {"OrderByEveryLevel", "SELECT A FROM (SELECT TOP 3 A, B FROM T ORDER BY B DESC) Q ORDER BY A",
     On::PostgreSQL,
     "SELECT A FROM (SELECT A, B FROM T ORDER BY B DESC NULLS LAST LIMIT 3) Q ORDER BY A NULLS "
     "FIRST"},
    {"OrderByInWindow", "SELECT ROW_NUMBER() OVER (ORDER BY A DESC) FROM T", On::PostgreSQL,
     "SELECT ROW_NUMBER() OVER (ORDER BY A DESC NULLS LAST) FROM T"},
    {"OrderByBeforeOffset", "SELECT A FROM T ORDER BY A OFFSET 5 ROWS", On::PostgreSQL,
     "SELECT A FROM T ORDER BY A NULLS FIRST OFFSET 5 ROWS"},
    {"OrderByBeforeComment", "SELECT A FROM T ORDER BY A -- sorted\n", On::PostgreSQL,
     "SELECT A FROM T ORDER BY A NULLS FIRST -- sorted\n"},
    {"OrderByAfterParenthesis",
     "SELECT A FROM T WHERE U = 'x' AND ( A = 1 OR A = 2 ) ORDER BY B ASC", On::PostgreSQL,
     "SELECT A FROM T WHERE U = 'x' AND ( A = 1 OR A = 2 ) ORDER BY B ASC NULLS FIRST"},
    {"OrderByInsideStringStays", "SELECT A FROM T WHERE B = 'x ORDER BY y'", On::PostgreSQL,
     "SELECT A FROM T WHERE B = 'x ORDER BY y'"},
    {"OrderByAsQuotedNameStays", "SELECT \"ORDER\" FROM T", On::PostgreSQL,
     "SELECT \"ORDER\" FROM T"},
    // Decimal literals on SQLite: D * 10^p written as an exact division or
    // multiplication; PostgreSQL reads them exactly as they are.
    {"DecimalShort", "UPDATE CONTRACTPRICE SET PRICE=881.749212 WHERE QUANTITY=2.5", On::SQLite,
     "UPDATE CONTRACTPRICE SET PRICE=(881749212/1e6) WHERE QUANTITY=(25/1e1)"},
    {"DecimalOnPostgreSQLStays", "UPDATE CONTRACTPRICE SET PRICE=881.749212 WHERE QUANTITY=2.5",
     On::PostgreSQL, "UPDATE CONTRACTPRICE SET PRICE=881.749212 WHERE QUANTITY=2.5"},
    {"DecimalTenth", "SELECT 0.1", On::SQLite, "SELECT (1/1e1)"},
    {"DecimalLeadingDot", "SELECT .5", On::SQLite, "SELECT (5/1e1)"},
    {"DecimalTrailingZeros", "SELECT 2.50, 0.000123", On::SQLite, "SELECT (25/1e1), (123/1e6)"},
    {"DecimalExponent", "SELECT 1.5e-7, 1e-07, 1.5E-7, 1.25e+1, 12.5e+1", On::SQLite,
     "SELECT (15/1e8), (1/1e7), (15/1e8), (125/1e1), 12.5e+1"},
    {"DecimalWithoutSpaces", "SELECT A FROM T WHERE B>=1.25AND C<=(2.75)", On::SQLite,
     "SELECT A FROM T WHERE B>=1.25AND C<=((275/1e2))"},
    {"DecimalNegative", "SELECT -2.5, 5-2.5, X*-0.1 FROM T", On::SQLite,
     "SELECT -(25/1e1), 5-(25/1e1), X*-(1/1e1) FROM T"},
    {"DecimalMantissaAtLimit", "SELECT 9007199254.740992", On::SQLite,
     "SELECT (9007199254740992/1e6)"},
    {"DecimalMantissaPastLimitStays", "SELECT 9007199254.740993, 0.30000000000000004", On::SQLite,
     "SELECT 9007199254.740993, 0.30000000000000004"},
    {"DecimalLargestExactDivisor", "SELECT 1.5e-21", On::SQLite, "SELECT (15/1e22)"},
    {"DecimalPastExactDivisorStays", "SELECT 1.5e-22, 5e-324, 2.2250738585072014e-308", On::SQLite,
     "SELECT 1.5e-22, 5e-324, 2.2250738585072014e-308"},
    {"DecimalWholeStays", "SELECT 5., 2.0, 1000000.0, 2.50e1, 1e15, 9007199254740992.0, 1e22",
     On::SQLite, "SELECT 5., 2.0, 1000000.0, 2.50e1, 1e15, 9007199254740992.0, 1e22"},
    {"DecimalLargeMultiplied", "SELECT 1.5e20, 4.15e+26, 1e30, 9007199254740993.0", On::SQLite,
     "SELECT (15*1e19), (41500*1e22), (100000000*1e22), 9007199254740993.0"},
    {"DecimalLargePastFoldingStays", "SELECT 1e300, 1.5e40, 1.7976931348623157e+308", On::SQLite,
     "SELECT 1e300, 1.5e40, 1.7976931348623157e+308"},
    {"DecimalZeroStays", "SELECT 0.0, 0e5, .0, -0.0", On::SQLite, "SELECT 0.0, 0e5, .0, -0.0"},
    {"DecimalInLiteralsAndNamesStays",
     "UPDATE T SET A='2.5', \"B.5\"=1, [C 1.5]=2, `D0.5`=3 WHERE T1.A2 = E1", On::SQLite,
     "UPDATE T SET A='2.5', \"B.5\"=1, [C 1.5]=2, `D0.5`=3 WHERE T1.A2 = E1"},
    {"DecimalInCommentsStays", "SELECT A FROM T /* 2.5 */ -- 1.5\n", On::SQLite,
     "SELECT A FROM T /* 2.5 */ -- 1.5\n"},
    {"DecimalGluedStays", "SELECT 2.5e, 1.5abc, X.5, 1.2.3, SUM(X)2.5 FROM T", On::SQLite,
     "SELECT 2.5e, 1.5abc, X.5, 1.2.3, SUM(X)2.5 FROM T"},
    {"DecimalInList", "DELETE FROM CONTRACTPRICE WHERE QUANTITY IN (1.5,2.25, 3)", On::SQLite,
     "DELETE FROM CONTRACTPRICE WHERE QUANTITY IN ((15/1e1),(225/1e2), 3)"},
    {"DecimalWithTop", "SELECT TOP 1 PRICE FROM CONTRACTPRICE WHERE QUANTITY <= 12.5", On::SQLite,
     "SELECT PRICE FROM CONTRACTPRICE WHERE QUANTITY <= (125/1e1) LIMIT 1"},
    {"DecimalWithInsertSelect", "INSERT T (A) (SELECT 0.5 FROM U)", On::SQLite,
     "INSERT INTO T (A) SELECT (5/1e1) FROM U"},
    {"DecimalDefault",
     "CREATE TABLE T (A REAL DEFAULT -0.1, B REAL DEFAULT 2.5, C REAL DEFAULT + 0.5)", On::SQLite,
     "CREATE TABLE T (A REAL DEFAULT (-1/1e1), B REAL DEFAULT (25/1e1), C REAL DEFAULT (+ 5/1e1))"},
    {"DecimalPragmaStays", "PRAGMA X = 2.5; SELECT 2.5", On::SQLite,
     "PRAGMA X = 2.5; SELECT (25/1e1)"},
    // Everything else stays byte for byte.
    {"QuoteInsideLiteralStays", "UPDATE T SET A='It''s TOP 1 (  ) ORDER BY' WHERE B IN (1,2)",
     On::Both, "UPDATE T SET A='It''s TOP 1 (  ) ORDER BY' WHERE B IN (1,2)"},
    {"PlainUpdateStays", "UPDATE CONTRACTLINE SET PRICE=2 WHERE CONTRACTLINEID=3", On::Both,
     "UPDATE CONTRACTLINE SET PRICE=2 WHERE CONTRACTLINEID=3"},
    {"EmptyFunctionArgumentsStay", "SELECT COUNT(*), ROW_NUMBER() FROM T WHERE A IN ( 1 )",
     On::Both, "SELECT COUNT(*), ROW_NUMBER() FROM T WHERE A IN ( 1 )"},
    {"BlanksAroundStay", "  \n\tDELETE FROM T WHERE A=1  \n", On::Both,
     "  \n\tDELETE FROM T WHERE A=1  \n"},
    {"BackslashAndNonAsciiStay", "SELECT A FROM T WHERE B = 'C:\\dir\\' AND C = 'Müller'", On::Both,
     "SELECT A FROM T WHERE B = 'C:\\dir\\' AND C = 'Müller'"},
};

// One run of an AdaptCase on a single engine. This is the parameter type of DialectAdaptSql, so a
// Both case becomes two separate tests.
struct EngineCase {
  AdaptCase data;
  Engine engine;
};

// gtest finds this overload by argument-dependent lookup and uses it to print a failing parameter,
// so a failure reads "TopOne on SQLite" instead of a byte dump of the struct.
void PrintTo(const EngineCase& c, std::ostream* out) {
  *out << c.data.name << " on " << (c.engine == Engine::SQLite ? "SQLite" : "PostgreSQL");
}

// Expands kCases in table order into one entry per engine a case applies to. A Both case gives its
// SQLite entry first, then its PostgreSQL one. For example, "TopOne" yields two entries and
// "IsolationSQLite" yields one.
std::vector<EngineCase> EngineCases() {
  std::vector<EngineCase> cases;
  for (const AdaptCase& c : kCases) {
    // Both and SQLite cases pass this test; only PostgreSQL-only cases skip the SQLite run. The
    // next line mirrors it for PostgreSQL.
    if (c.on != On::PostgreSQL) cases.push_back({c, Engine::SQLite});
    if (c.on != On::SQLite) cases.push_back({c, Engine::PostgreSQL});
  }
  return cases;
}

// Holds no state. Each instance reads its single EngineCase through GetParam.
class DialectAdaptSql : public ::testing::TestWithParam<EngineCase> {};

TEST_P(DialectAdaptSql, GivesTheEngineText) {
  const EngineCase& c = GetParam();
  // An exact string comparison: any added, dropped or moved character, including a blank, fails
  // the case.
  EXPECT_EQ(AdaptSql(c.data.input, c.engine), c.data.expected);
}

// Builds the parameter list once from EngineCases. The naming lambda then gives each instance its
// own name.
INSTANTIATE_TEST_SUITE_P(DialectCases, DialectAdaptSql, ::testing::ValuesIn(EngineCases()),
                         [](const ::testing::TestParamInfo<EngineCase>& info) {
                           // Appends the engine so the two runs of a Both case get distinct names,
                           // such as "TopOne_SQLite" and "TopOne_PostgreSQL". gtest refuses
                           // duplicate names within one instantiation.
                           return std::string(info.param.data.name) +
                                  (info.param.engine == Engine::SQLite ? "_SQLite" : "_PostgreSQL");
                         });

// Adapting adapted text changes nothing more: a statement may pass the
// layer twice (a page handing back SQL text it got from a search).
TEST(DialectAdaptSqlTwice, IsStable) {
  // Runs every expanded case, unchanged ones included, through AdaptSql a second time. The second
  // pass must leave the text alone: "(25/1e1)" must not be folded again, "LIMIT 1" must not move,
  // and a key that already carries NULLS FIRST must not gain a second one.
  for (const EngineCase& c : EngineCases()) {
    const std::string once = AdaptSql(c.data.input, c.engine);
    // Streams the case name so a failure in this single loop names the row that broke.
    EXPECT_EQ(AdaptSql(once, c.engine), once) << c.data.name;
  }
}

// A statement AdaptSql must refuse, with the failure number and the exact description it must
// carry. The source is the same for every row, so the test checks it as a constant.
struct FailureCase {
  const char* sql;
  int32_t number;
  const char* description;
};

// Compared with the whole description, so any change in the wording AdaptSql raises breaks these
// rows.
const char kEmptyIn[] = "Incorrect syntax near ')': an IN list must not be empty";
const char kNoText[] = "Command text was not set for the command object";

// Each row runs on both engines. An empty IN list is refused whatever sits inside or around it:
// blanks, a line break, a comment, NOT before it, or nesting in a subquery. Text made only of
// blanks or comments counts as no command at all.
const FailureCase kFailures[] = {
    {"SELECT A FROM T WHERE B IN ()", kDatabaseStatementError, kEmptyIn},
    {"DELETE FROM T WHERE B IN( )", kDatabaseStatementError, kEmptyIn},
    {"UPDATE T SET A=1 WHERE B in (\n\t)", kDatabaseStatementError, kEmptyIn},
    {"SELECT A FROM T WHERE B NOT IN ()", kDatabaseStatementError, kEmptyIn},
    {"SELECT A FROM T WHERE B IN (/* no values */)", kDatabaseStatementError, kEmptyIn},
    {"SELECT A FROM T WHERE B IN (SELECT C FROM U WHERE D IN ())", kDatabaseStatementError,
     kEmptyIn},
    {"", kCommandTextNotSet, kNoText},
    {"   \n\t\r ", kCommandTextNotSet, kNoText},
    {"-- nothing to run\n", kCommandTextNotSet, kNoText},
    {" /* nothing */ ", kCommandTextNotSet, kNoText},
};

TEST(DialectAdaptSqlFailure, RejectsStatementsThatCannotRun) {
  for (const FailureCase& c : kFailures) {
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
      // Labels every assertion in this iteration with the statement and the engine, since the same
      // rows run twice.
      SCOPED_TRACE(std::string(c.sql) +
                   (engine == Engine::SQLite ? " on SQLite" : " on PostgreSQL"));
      try {
        AdaptSql(c.sql, engine);
        // Reached only when AdaptSql returns normally. An exception of a type other than Failure
        // is not caught here and fails the test on its own.
        ADD_FAILURE() << "no failure";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), c.number);
        EXPECT_EQ(failure.source(), "Talvo.Database");
        EXPECT_EQ(failure.description(), c.description);
      }
    }
  }
}

// An empty list inside a literal is data, not SQL.
TEST(DialectAdaptSqlFailure, EmptyListInsideLiteralIsData) {
  // The same "IN ()" that kFailures refuses, but inside a quoted literal. Both engines must return
  // the statement untouched, since nothing in it needs rewriting.
  const char sql[] = "UPDATE T SET NOTE='IN ()' WHERE A IN (1)";
  EXPECT_EQ(AdaptSql(sql, Engine::SQLite), sql);
  EXPECT_EQ(AdaptSql(sql, Engine::PostgreSQL), sql);
}

// A long statement with many literals, lists and sort keys comes through
// with every rewrite in place and every literal intact.
TEST(DialectAdaptSqlLarge, RewritesEveryOccurrence) {
  // The statement and its expected text are built side by side. Only the head and the tail differ;
  // the 2000 list items are identical in both.
  std::string sql = "SELECT TOP 1 A FROM T WHERE B IN (";
  std::string expected = "SELECT A FROM T WHERE B IN (";
  for (int i = 0; i < 2000; ++i) {
    // Each item is a quoted literal holding "TOP", a doubled quote and "()". Read as SQL, these
    // would trigger the row-limit rewrite, end the literal early, or look like an empty IN list.
    // For example, i = 0 gives '0 TOP ''x'' ()' and i = 1 gives ,'1 TOP ''x'' ()'. Only the first
    // item goes without a leading comma.
    const std::string item = (i == 0 ? "'" : ",'") + std::to_string(i) + " TOP ''x'' ()'";
    sql += item;
    expected += item;
  }
  sql += ") ORDER BY A DESC, B";
  // On PostgreSQL the TOP 1 from the head becomes LIMIT 1 at the very end, after the sort keys.
  // DESC gains NULLS LAST and the bare B gains NULLS FIRST.
  expected += ") ORDER BY A DESC NULLS LAST, B NULLS FIRST LIMIT 1";
  EXPECT_EQ(AdaptSql(sql, Engine::PostgreSQL), expected);
}

// The scan that spares statements without decimals the tokenizer: it must
// find every number with a fraction or an exponent; a name like "T1.A" may
// also hit (the rule then finds nothing to do).
TEST(DialectDecimalScan, FindsEveryDecimalNumber) {
  struct ScanCase {
    const char* sql;
    bool hit;
  };
  // The scan may report a hit where the rewrite then finds nothing, as with "T1.A", but it must
  // never miss a number with a fraction or an exponent. The false rows hold only integers, a
  // dotted name with a letter after the dot, and an integer TOP count.
  const ScanCase cases[] = {
      {"SELECT A FROM T WHERE B=1 AND C IN (1,2,3)", false},
      {"UPDATE T SET A='x' WHERE B.C=7", false},
      {"SELECT TOP 10 E FROM T ORDER BY E", false},
      {"SELECT 2.5", true},
      {"SELECT .5", true},
      {"SELECT 5.", true},
      {"SELECT 1e5", true},
      {"SELECT 1E-5", true},
      {"SELECT T1.A FROM T1", true},
  };
  for (const ScanCase& c : cases) {
    // Calls the scan directly rather than through AdaptSql, so a miss shows here even if the
    // tokenizer would have found the number.
    EXPECT_EQ(sql::MayHoldDecimalNumber(c.sql), c.hit) << c.sql;
  }
}

// The forms the rule writes, "(D/1eK)" and "(D*1eK)", evaluated with IEEE
// doubles as SQLite evaluates them, give exactly the double that the
// decimal denotes: checked on rendered values of every magnitude the rule
// rewrites, with one to seventeen significant digits.
double EvaluateExactForm(const std::string& form) {
  // "(" digits ("/" | "*") "1e" digits ")"
  const std::size_t op = form.find_first_of("/*");
  // The digits between the opening parenthesis and the operator. For "(25/1e1)", op is 3 and
  // substr(1, 2) gives "25".
  const double whole = std::stod(form.substr(1, op - 1));  // <= 2^53: exact
  // The power between the operator and the closing parenthesis. For "(25/1e1)", the size is 8, so
  // substr(4, 3) gives "1e1".
  const double power = std::stod(form.substr(op + 1, form.size() - op - 2));
  EXPECT_EQ(whole, std::stoull(form.substr(1, op - 1))) << form << ": whole part not exact";
  // Applies the operator the rule wrote, as one IEEE operation. 1eK is an exact double only up to
  // K = 22, which matches the largest divisor in DecimalLargestExactDivisor.
  return form[op] == '/' ? whole / power : whole * power;
}

// Draws random decimals of every size, renders them as components would, and checks that each one
// the rule rewrites evaluates to the same double that the rendered text parses to.
TEST(DialectDecimalForms, EvaluateToTheCorrectlyRoundedDouble) {
  // A fixed seed, so every run checks the same 50000 values and a failure repeats exactly.
  std::mt19937_64 random(20240531);
  int rewritten = 0;
  for (int n = 0; n < 50000; ++n) {
    // digits falls in 1..17 and scale in -30..30.
    const int digits = 1 + static_cast<int>(random() % 17);
    const int scale = static_cast<int>(random() % 61) - 30;
    uint64_t mantissa = random() % 100000000000000000ull;
    // Drops trailing digits until at most digits remain. With digits = 3, fourteen divisions leave
    // a mantissa below 1000, and text then reads like "123e-5".
    for (int k = digits; k < 17; ++k) mantissa /= 10;
    const std::string text = std::to_string(mantissa) + "e" + std::to_string(scale);
    // SqlDouble renders the double the way components would write it into SQL. That text, not the
    // generated one, is what the rule is tested on.
    const std::string rendered = SqlDouble(std::stod(text));
    // Seven characters strip the "SELECT " prefix, leaving only the adapted literal.
    const std::string adapted = AdaptSql("SELECT " + rendered, Engine::SQLite).substr(7);
    // Literals the rule leaves unchanged are skipped; only rewritten forms are evaluated below.
    if (adapted == rendered) continue;
    ++rewritten;
    // The reference is the double that the rendered text itself parses to.
    const double expected = std::stod(rendered);
    // Comparing bit patterns catches a sign difference or a one-step rounding difference that a
    // looser comparison could hide. ASSERT stops at the first mismatch instead of reporting
    // thousands.
    ASSERT_EQ(std::bit_cast<uint64_t>(EvaluateExactForm(adapted)),
              std::bit_cast<uint64_t>(expected))
        << rendered << " -> " << adapted;
  }
  // Guards against a vacuous pass. If the rule stopped rewriting, every draw would be skipped
  // above and no form would be checked; here more than half of the draws must have been rewritten.
  EXPECT_GT(rewritten, 25000);
}

}  // namespace
}  // namespace talvo::db
