// Values that the engines would store wrongly (text cut at a NUL, NaN and
// infinities, dates beyond the year 9999, "12x" in a number column) are
// refused alike on both engines, on every write path: the record set's field
// writes, InsertTable / UpdateTable, plain SQL on SQLite, and the components
// above them.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <string>

#include "foundation/components/component_host.h"
#include "foundation/data_access/lib_data_access.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "tests/support/caught_failure.h"
#include "tests/support/test_database.h"

namespace talvo {
namespace {

using namespace std::string_literals;

using testing::CaughtFailure;

// A value for a CONTRACTHEADER column and how its write must fail.
struct Refused {
  const char* name;
  const char* column;
  Variant value;
  int32_t number;
  const char* reason;
};
// Test logs name a case by its name, not by its bytes.
void PrintTo(const Refused& c, std::ostream* os) {
  *os << c.name;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

std::vector<Refused> RefusedValues() {
  return {
      {"NulInTitle", "TITLE", Variant("before\0after"s), err::kInvalidProcedureCall, "NUL"},
      {"NulAlone", "ORIGINDOCNUM", Variant("\0"s), err::kInvalidProcedureCall, "NUL"},
      {"NaNAmount", "MINAMOUNT", Variant(kNaN), err::kInvalidProcedureCall, "not finite"},
      {"InfiniteAmount", "MAXAMOUNT", Variant(kInfinity), err::kInvalidProcedureCall, "not finite"},
      {"NegativeInfinity", "MINAMOUNT", Variant(-kInfinity), err::kInvalidProcedureCall,
       "not finite"},
      {"InfiniteWholeNumber", "CATEGORYID", Variant(kInfinity), err::kInvalidProcedureCall,
       "not finite"},
      {"TextInDoubleColumn", "MINAMOUNT", Variant("12x"), err::kTypeMismatch, "Type mismatch"},
      {"TextInIntegerColumn", "CATEGORYID", Variant("12x"), err::kTypeMismatch, "Type mismatch"},
      {"NaNTextInDoubleColumn", "MINAMOUNT", Variant("NaN"), err::kTypeMismatch, "Type mismatch"},
      {"DateBeyond9999", "EXPIRYDATE", Variant(DateTime::FromSerial(1e300)),
       err::kInvalidProcedureCall, "years 100 to 9999"},
      {"DateBefore100", "EXPIRYDATE", Variant(DateTime::FromSerial(-1e6)),
       err::kInvalidProcedureCall, "years 100 to 9999"},
      {"SerialBeyond9999", "EFFECTIVEDATE", Variant(1e300), err::kOverflow, "Overflow"},
  };
}

class StorableValues : public testing::DatabaseTest, public ::testing::WithParamInterface<Refused> {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Execute("INSERT INTO CONTRACTHEADER (TITLE, MINAMOUNT, CATEGORYID) VALUES ('kept', 5, 7)");
    header_ = QueryValue("SELECT MAX(CONTRACTHEADERID) FROM CONTRACTHEADER").ToLong();
  }

  static DictionaryPtr Values(const Refused& refused) {
    DictionaryPtr values = Dictionary::Create();
    values->Add(Variant(refused.column), refused.value);
    return values;
  }

  void ExpectRefused(const Failure& failure) {
    const Refused& refused = GetParam();
    EXPECT_EQ(failure.number(), refused.number) << failure.description();
    EXPECT_NE(failure.description().find(refused.reason), std::string::npos)
        << failure.description();
    EXPECT_NE(failure.description().find(refused.column), std::string::npos)
        << failure.description();
  }

  // Nothing was written: one header, as it was.
  void ExpectUnchanged() {
    EXPECT_EQ(CountRows("CONTRACTHEADER"), 1);
    EXPECT_EQ(CountRows("CONTRACTHEADER",
                        "TITLE = 'kept' AND MINAMOUNT = 5 AND CATEGORYID = 7 "
                        "AND MAXAMOUNT IS NULL AND EXPIRYDATE IS NULL AND "
                        "EFFECTIVEDATE IS NULL AND ORIGINDOCNUM IS NULL"),
              1);
  }

  int32_t header_ = 0;
};

TEST_P(StorableValues, RecordSetFieldWriteRefuses) {
  db::ConnectionPtr connection = Connect();
  db::RecordsetPtr rows = connection->Open("SELECT * FROM CONTRACTHEADER", db::CursorType::Static,
                                           db::LockType::BatchOptimistic);
  rows->AddNew();
  ExpectRefused(CaughtFailure([&] { rows->SetField(GetParam().column, GetParam().value); }));
  CloseRecordset(rows);
  CloseConnection(connection);
  ExpectUnchanged();
}

TEST_P(StorableValues, InsertTableRefuses) {
  db::ConnectionPtr connection = Connect();
  ExpectRefused(
      CaughtFailure([&] { InsertTable("CONTRACTHEADER", *Values(GetParam()), connection); }));
  CloseConnection(connection);
  ExpectUnchanged();
}

TEST_P(StorableValues, UpdateTableRefuses) {
  db::ConnectionPtr connection = Connect();
  Dictionary key;
  key.Add(Variant("CONTRACTHEADERID"), Variant(header_));
  ExpectRefused(
      CaughtFailure([&] { UpdateTable("CONTRACTHEADER", *Values(GetParam()), key, connection); }));
  CloseConnection(connection);
  ExpectUnchanged();
}

TEST_P(StorableValues, UpdateContractHeaderRefuses) {
  ObjectPtr contract = GetComponent("TalvoContractMTS.Contract");
  ExpectRefused(CaughtFailure([&] {
    CallByName(contract, "UpdateContractHeader", {Variant(header_), Variant(Values(GetParam()))});
  }));
  ExpectUnchanged();
}

INSTANTIATE_TEST_SUITE_P(EveryKind, StorableValues, ::testing::ValuesIn(RefusedValues()),
                         [](const ::testing::TestParamInfo<Refused>& info) {
                           return std::string(info.param.name);
                         });

class StorableNumbers : public testing::DatabaseTest {};

// Text that reads as a number is stored as that number by every path, on
// both engines; only text that is no number is refused.
TEST_F(StorableNumbers, NumberTextIsStoredAsTheNumber) {
  db::ConnectionPtr connection = Connect();
  Dictionary values;
  values.Add(Variant("TITLE"), Variant("numbers"));
  values.Add(Variant("MINAMOUNT"), Variant(" 12.5 "));
  values.Add(Variant("CATEGORYID"), Variant("42"));
  values.Add(Variant("EXPIRYDATE"), Variant(46367.5));
  InsertTable("CONTRACTHEADER", values, connection);
  CloseConnection(connection);
  EXPECT_EQ(CountRows("CONTRACTHEADER", "MINAMOUNT = 12.5 AND CATEGORYID = 42"), 1);
  EXPECT_EQ(QueryValue("SELECT MINAMOUNT FROM CONTRACTHEADER").type(), VarType::Double);
  EXPECT_EQ(QueryValue("SELECT EXPIRYDATE FROM CONTRACTHEADER").ToDate(),
            DateTime::FromParts(2026, 12, 11, 12, 0, 0));
}

// SQL written by hand goes past the system's conversions; SQLite's number
// columns refuse text that is no number themselves, as PostgreSQL's do.
TEST_F(StorableNumbers, PlainSqlCannotPutTextInANumberColumn) {
  Execute("INSERT INTO CONTRACTHEADER (TITLE, MINAMOUNT) VALUES ('plain', 5)");
  for (const char* sql : {"UPDATE CONTRACTHEADER SET MINAMOUNT = '12x'",
                          "UPDATE CONTRACTHEADER SET CATEGORYID = 'abc'",
                          "INSERT INTO CONTRACTHEADER (TITLE, MAXAMOUNT) VALUES ('x', '')",
                          "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, PRICE) "
                          "VALUES (1, 1, 'cheap')"}) {
    EXPECT_THROW(Execute(sql), Failure) << sql;
  }
  EXPECT_EQ(CountRows("CONTRACTHEADER"), 1);
  EXPECT_EQ(CountRows("CONTRACTHEADER", "MINAMOUNT = 5 AND CATEGORYID IS NULL"), 1);
  EXPECT_EQ(CountRows("CONTRACTLINE"), 0);
  // Number text still converts, as the column's type says.
  Execute("UPDATE CONTRACTHEADER SET MINAMOUNT = '7.25'");
  EXPECT_EQ(QueryValue("SELECT MINAMOUNT FROM CONTRACTHEADER").ToDouble(), 7.25);
}

}  // namespace
}  // namespace talvo
