// Literals taken out as parameters: which ones the dialect layer takes out,
// and that a query run with its values bound answers exactly as the same
// query with its literals (kinds, NULL, text compared without case, dates).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/data_access/connection/db_connection.h"
#include "foundation/data_access/sql/sql_parameters.h"
#include "tests/support/effective_price_fixture.h"

namespace talvo::testing {
namespace {

struct BindCase {
  const char* input;
  const char* bound;  // nullptr: nothing is taken out
  size_t values;
};

const BindCase kBindCases[] = {
    {"SELECT A FROM T WHERE B = 5 AND C <> 'x''y'", "SELECT A FROM T WHERE B = ? AND C <> ?", 2},
    {"SELECT A FROM T WHERE B<=7 AND C LIKE 'a%'", "SELECT A FROM T WHERE B<=? AND C LIKE ?", 2},
    {"SELECT A FROM T WHERE B IN (1, 2, 3)", "SELECT A FROM T WHERE B IN (?, ?, ?)", 3},
    {"SELECT A FROM T WHERE D >= TALVO_DATE('2026-03-15 00:00:00')",
     "SELECT A FROM T WHERE D >= TALVO_DATE(?)", 1},
    // The rows of VALUES, and the operand of a CAST, wherever they stand.
    {"SELECT A FROM (VALUES (0, 'x'), (1, CAST('Y' AS CITEXT))) R WHERE B = 2",
     "SELECT A FROM (VALUES (?, ?), (?, CAST(? AS CITEXT))) R WHERE B = ?", 5},
    {"SELECT F(1, 'a'), CAST(2.5 AS INTEGER) FROM (VALUES (1 + 2)) R", nullptr, 0},
    // Positions, limits, types, decimals, arithmetic and literal-only
    // comparisons keep their literals.
    {"SELECT A, 'k' AS K FROM T ORDER BY 1, 2 LIMIT 5", nullptr, 0},
    {"SELECT CAST(A AS DECIMAL(18, 2)) FROM T WHERE 0=1", nullptr, 0},
    {"SELECT A FROM T WHERE B = 2.5 OR B = 3000000000", nullptr, 0},
    {"SELECT A FROM T WHERE B = 5 * C OR B IN (1, C)", nullptr, 0},
    // Only plain reads.
    {"UPDATE T SET A = 1 WHERE B = 2", nullptr, 0},
    {"SELECT A FROM T WHERE B = 2 FOR UPDATE", nullptr, 0},
    {"SELECT A FROM T WHERE B = 'it''s -- no comment'", "SELECT A FROM T WHERE B = ?", 1},
};

TEST(SqlParameters, TakesOutOnlyValuesThatMeanTheSameBound) {
  for (const BindCase& c : kBindCases) {
    SCOPED_TRACE(c.input);
    std::optional<db::sql::BoundStatement> bound =
        db::sql::BindLiterals(c.input, db::Engine::SQLite);
    if (c.bound == nullptr) {
      EXPECT_FALSE(bound.has_value()) << bound->text;
      continue;
    }
    ASSERT_TRUE(bound.has_value());
    EXPECT_EQ(bound->text, c.bound);
    EXPECT_EQ(bound->values.size(), c.values);
  }
  auto quoted =
      db::sql::BindLiterals("SELECT A FROM T WHERE B = 'it''s' AND C = 2", db::Engine::PostgreSQL);
  ASSERT_TRUE(quoted);
  EXPECT_EQ(quoted->text, "SELECT A FROM T WHERE B = $1 AND C = $2");
  EXPECT_EQ(quoted->values[0].ToString(), "it's");
}

std::string InList(int count) {
  std::string list = "SELECT A FROM T WHERE B IN (";
  for (int i = 1; i <= count; ++i) list += (i > 1 ? ", " : "") + std::to_string(i);
  return list + ")";
}

// A list up to the bound-list length is taken out whole; a longer one keeps
// its literals (the engines cap a statement's parameters).
TEST(SqlParameters, LongInListsKeepTheirLiterals) {
  auto bound = db::sql::BindLiterals(InList(1000), db::Engine::PostgreSQL);
  ASSERT_TRUE(bound.has_value());
  EXPECT_EQ(bound->values.size(), 1000u);
  EXPECT_NE(bound->text.find("$1000)"), std::string::npos);
  EXPECT_FALSE(db::sql::BindLiterals(InList(1001), db::Engine::PostgreSQL).has_value());
}

class BoundQueryTest : public EffectivePriceTest {
 protected:
  void SetUp() override {
    EffectivePriceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Header(1, 7);
    Line({.line = 1, .product = Variant(int32_t{100}), .commodity = Variant("STEEL")});
    Line({.line = 2,
          .commodity = Variant("steel"),
          .unit = Variant("kg"),
          .effective = Variant(Day(4, 1)),
          .price = Variant(2.75)});
    Line({.line = 3,
          .product = Variant(int32_t{300}),
          .unit = Variant::Null(),
          .effective = Variant(Day(3, 15)),
          .price = Variant::Null()});
  }
};

std::string Describe(const db::ResultTable& table) {
  std::string text;
  for (const auto& column : table.columns) {
    text += column.name + ":" + std::to_string(static_cast<int>(column.kind)) + " ";
  }
  for (const auto& row : table.rows) {
    text += "\n";
    for (const Variant& value : row) {
      text += std::string(VarTypeName(value.type())) + "(" +
              (value.IsNull() ? std::string("NULL") : value.ToString()) + ") ";
    }
  }
  return text;
}

TEST_F(BoundQueryTest, BoundValuesAnswerAsTheLiteralsDo) {
  const char* kSelect =
      "SELECT CONTRACTLINEID, PRODID, COMMCODE, UNIT, PRICE, EFFECTIVEDATE, 'k' AS K, 5 AS N "
      "FROM CONTRACTLINE WHERE ";
  const char* kConditions[] = {
      "UNIT = 'ea'",                                         // text without case
      "COMMCODE = 'Steel' AND PRODID IS NULL",               // NULL beside a value
      "UNIT <> 'KG'",                                        // NULL is no match
      "PRODID = 100",                                        // integer column
      "PRODID = '300'",                                      // text against a number
      "PRICE > 5",                                           // double column
      "EFFECTIVEDATE <= TALVO_DATE('2026-03-15 00:00:00')",  // dates
      "EFFECTIVEDATE = TALVO_DATE('2026-04-01 00:00:00')",
      "COMMCODE LIKE 'st%'",  // LIKE without case
      "CONTRACTLINEID IN (1, 3) AND CONTRACTHEADERID = 1",
      // Rows of VALUES whose texts keep comparing without case.
      "CONTRACTLINEID IN (SELECT ASKED.column1 FROM (VALUES (1, CAST('ea' AS CITEXT)),"
      " (2, CAST('x' AS CITEXT))) ASKED WHERE UNIT = ASKED.column2)",
  };
  db::ConnectionPtr connection = Connect();
  db::Session& session = std::dynamic_pointer_cast<db::DbConnection>(connection)->session();
  for (const char* condition : kConditions) {
    const std::string sql =
        db::AdaptSql(std::string(kSelect) + condition + " ORDER BY CONTRACTLINEID", engine());
    SCOPED_TRACE(sql);
    std::optional<db::sql::BoundStatement> bound = db::sql::BindLiterals(sql, engine());
    ASSERT_TRUE(bound.has_value());
    const db::ResultTable literal = session.Query(sql, 0);
    EXPECT_FALSE(literal.rows.empty());
    EXPECT_EQ(Describe(session.QueryBound(bound->text, bound->values, 0)), Describe(literal));
    // Once more from the kept statement, with its values bound anew.
    EXPECT_EQ(Describe(session.QueryBound(bound->text, bound->values, 0)), Describe(literal));
  }
}

// An IN list longer than PostgreSQL's 65535 parameters still answers (its
// literals stay in the text) on both engines.
TEST_F(BoundQueryTest, AnInListBeyondTheParameterCapAnswers) {
  std::string sql = "SELECT CONTRACTLINEID FROM CONTRACTLINE WHERE CONTRACTLINEID IN (";
  for (int i = 1; i <= 70000; ++i) sql += (i > 1 ? "," : "") + std::to_string(i);
  sql += ") ORDER BY CONTRACTLINEID";
  db::ConnectionPtr connection = Connect();
  db::RecordsetPtr rows = connection->Open(sql);
  int count = 0;
  for (; !rows->IsEOF(); rows->MoveNext()) ++count;
  EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace talvo::testing
