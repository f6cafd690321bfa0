// The limit and schedule checks of TalvoContract.Contract, at and one past
// each limit, on both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/components/component_host.h"
#include "foundation/data_access/sql_literals.h"
#include "tests/support/caught_failure.h"
#include "tests/support/test_database.h"

namespace talvo::testing {
namespace {

class LimitChecksTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    // The clock is fixed so that date-dependent checks do not depend on when the test runs;
    // TearDown releases it.
    Clock::Set(DateTime::FromParts(2026, 12, 11, 10, 0, 0));
    query_ = GetComponent("TalvoContract.Contract");
    // A rate of 0.5 from USD to EUR, so 200 USD convert to 100 EUR.
    CallByName(
        GetComponent("MerexCommon.Currency"), "SetRate",
        {Variant("USD"), Variant("EUR"), Variant(DateTime::FromParts(2026, 1, 1)), Variant(0.5)});
  }
  void TearDown() override {
    // Releases the fixed clock so that later tests see the real time again.
    Clock::Set(std::nullopt);
    DatabaseTest::TearDown();
  }

  // A contract in EUR with one line; each text is "COLUMN = value, ..." SQL.
  int32_t Contract(const std::string& header_set, const std::string& line_set) {
    Execute("INSERT INTO CONTRACTHEADER (TITLE, CURRENCYCODE) VALUES ('T', 'EUR')");
    const int32_t header = QueryValue("SELECT MAX(CONTRACTHEADERID) FROM CONTRACTHEADER").ToLong();
    Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID) VALUES (" +
            std::to_string(header) + ", 1)");
    // Both texts are spliced into UPDATE statements as they stand. An empty text leaves the row as
    // it was inserted.
    if (!header_set.empty()) {
      Execute("UPDATE CONTRACTHEADER SET " + header_set +
              " WHERE CONTRACTHEADERID = " + std::to_string(header));
    }
    if (!line_set.empty()) {
      Execute("UPDATE CONTRACTLINE SET " + line_set +
              " WHERE CONTRACTHEADERID = " + std::to_string(header));
    }
    return header;
  }
  bool Within(int32_t header, double quantity, double amount, const char* currency = "EUR",
              int32_t line = 1) {
    return CallByName(query_, "IsQtyAmountWithinRange",
                      {Variant(header), Variant(line), Variant(quantity), Variant(amount),
                       Variant(currency)})
        .ToBool();
  }
  void Schedule(int32_t header, DateTime date, double quantity) {
    Execute(
        "INSERT INTO CONTRACTDELSCHEDULE (CONTRACTHEADERID, CONTRACTLINEID, DELIVERYDATE, "
        "QUANTITY) VALUES (" +
        std::to_string(header) + ", 1, " + db::SqlDate(date) + ", " + db::SqlDouble(quantity) +
        ")");
  }
  // A Missing end is left out of the argument list altogether, so the method is called with one
  // argument fewer rather than with an empty one.
  bool WithinDates(int32_t header, DateTime begin, Variant end = Variant::Missing()) {
    VariantList args{Variant(header), Variant(int32_t{1}), Variant(begin)};
    if (!end.IsMissing()) args.push_back(end);
    return CallByName(query_, "IsDelSchedulesWithinLineDelDates", std::move(args)).ToBool();
  }
  bool WithinQuantity(int32_t header) {
    return CallByName(query_, "IsDelScheduleQtywithinLimits",
                      {Variant(header), Variant(int32_t{1})})
        .ToBool();
  }

  ObjectPtr query_;
};

TEST_F(LimitChecksTest, QuantityAndAmountAtAndOnePastEachLimit) {
  // The line's limits: quantity 100..500, amount 1000..5000; `called`
  // and the other texts are the running figures.
  auto controlled = [](const std::string& figures) {
    return "VALUECONTROL = 1, MINQUANTITY = 100, MAXQUANTITY = 500, MINAMOUNT = 1000, "
           "MAXAMOUNT = 5000, " +
           figures;
  };
  // Running figures and the value to add are summed against each limit. For quantity, 300 + 200 =
  // 500 is at the maximum and 201 is one past it. For amount, called 2000 + invoiced 1000 + 2000 =
  // 5000. Invoiced quantity also counts: 300 + 150 + 51 = 501. For the minimum amount, 1000 - 1 =
  // 999 falls below. The header checks amount only: 200 + 100 = 300 is at its maximum, and 100 +
  // 100 + 99 = 299 is below its minimum.
  const std::string usual = controlled(
      "CALLEDQUANTITY = 300, CALLEDAMOUNT = 2000, "
      "INVOICEDAMOUNT = 1000");
  struct Case {
    const char* what;
    std::string header_set;
    std::string line_set;
    double quantity;
    double amount;
    bool within;
  };
  const std::vector<Case> cases{
      {"at the maximum quantity", "", usual, 200, 0, true},
      {"one past the maximum quantity", "", usual, 201, 0, false},
      {"below the minimum quantity", "", controlled("CALLEDQUANTITY = 50, CALLEDAMOUNT = 2000"), 0,
       0, false},
      {"at the minimum quantity", "", controlled("CALLEDQUANTITY = 50, CALLEDAMOUNT = 2000"), 50, 0,
       true},
      {"at the maximum amount", "", usual, 0, 2000, true},
      {"one past the maximum amount", "", usual, 0, 2001, false},
      {"below the minimum amount", "", controlled("CALLEDQUANTITY = 300, INVOICEDAMOUNT = 1000"), 0,
       -1, false},
      {"invoiced quantity counts", "", controlled("CALLEDQUANTITY = 300, INVOICEDQUANTITY = 150"),
       51, 1000, false},
      {"no limits set", "", "VALUECONTROL = 1, CALLEDQUANTITY = 10", 1e9, 1e9, true},
      {"line not controlled", "", "VALUECONTROL = 0, MAXQUANTITY = 1, MAXAMOUNT = 1", 5, 5, true},
      {"header at its maximum", "VALUECONTROL = 1, MAXAMOUNT = 300, CALLEDAMOUNT = 200", "", 0, 100,
       true},
      {"header one past its maximum", "VALUECONTROL = 1, MAXAMOUNT = 300, CALLEDAMOUNT = 200", "",
       0, 101, false},
      {"header below its minimum",
       "VALUECONTROL = 1, MINAMOUNT = 300, CALLEDAMOUNT = 100, INVOICEDAMOUNT = 100", "", 0, 99,
       false},
      {"header has no quantity limit", "VALUECONTROL = 1, MAXAMOUNT = 300", "", 1e9, 0, true},
      {"header not controlled", "VALUECONTROL = 0, MAXAMOUNT = 1", "", 0, 100, true},
  };
  // Each case gets a contract of its own, so no case's figures leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Within(Contract(c.header_set, c.line_set), c.quantity, c.amount), c.within);
  }
}

TEST_F(LimitChecksTest, OnlyTheAmountToAddIsConvertedIntoTheContractsCurrency) {
  // There is 100 EUR of headroom. 200 USD at the 0.5 rate is exactly 100, while 202 USD is 101.
  // "eur" is treated as the contract's own currency, so it is not converted.
  const int32_t header = Contract("VALUECONTROL = 1, MAXAMOUNT = 1000, CALLEDAMOUNT = 900", "");
  EXPECT_TRUE(Within(header, 0, 200, "USD")) << "200 USD are 100 EUR";
  EXPECT_FALSE(Within(header, 0, 202, "USD")) << "101 EUR";
  EXPECT_FALSE(Within(header, 0, 101, "eur")) << "the same currency in other letters";
  EXPECT_TRUE(Within(header, 0, 100, "eur"));
  EXPECT_NE(CaughtFailure([&] { Within(header, 0, 1, "JPY"); }).number(), 0)
      << "no rate: the conversion fails";
}

TEST_F(LimitChecksTest, AContractOrLineThatDoesNotExistFails) {
  const int32_t header = Contract("", "");
  // A missing line and a missing header both raise a failure rather than answering false.
  EXPECT_EQ(CaughtFailure([&] { Within(header, 1, 1, "EUR", 2); }).number(), err::kTypeMismatch);
  EXPECT_EQ(CaughtFailure([&] { Within(999999, 1, 1); }).number(), err::kTypeMismatch);
}

TEST_F(LimitChecksTest, SchedulesWithinTheDeliveryWindow) {
  // The line quantity is 100, and the two schedules added below hold 40 and 60.
  const int32_t header = Contract("", "QUANTITY = 100");
  EXPECT_TRUE(WithinDates(header, DateTime::FromParts(2027, 5, 4))) << "no schedules";
  EXPECT_TRUE(WithinQuantity(header)) << "no schedules";
  Schedule(header, DateTime::FromParts(2027, 5, 3), 40);
  Schedule(header, DateTime::FromParts(2027, 5, 10), 60);
  struct Case {
    const char* what;
    DateTime begin;
    Variant end;
    bool within;
  };
  const Variant none = Variant::Missing();
  // The begin date must not lie after the first schedule, and the end date must not lie before the
  // last; one day off either way fails the check.
  const std::vector<Case> cases{
      {"begin on the first schedule", DateTime::FromParts(2027, 5, 3), none, true},
      {"begin one day later", DateTime::FromParts(2027, 5, 4), none, false},
      {"end on the last schedule", DateTime::FromParts(2027, 5, 1),
       Variant(DateTime::FromParts(2027, 5, 10)), true},
      {"end one day earlier", DateTime::FromParts(2027, 5, 1),
       Variant(DateTime::FromParts(2027, 5, 9)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WithinDates(header, c.begin, c.end), c.within);
  }
  // A schedule at 08:00 on the end date lies after that date's midnight.
  Schedule(header, DateTime::FromParts(2027, 5, 12, 8, 0, 0), 0);
  EXPECT_FALSE(WithinDates(header, DateTime::FromParts(2027, 5, 1),
                           Variant(DateTime::FromParts(2027, 5, 12))));
  // An end that is not a date makes the check fail with an error instead of answering.
  EXPECT_NE(CaughtFailure([&] {
              WithinDates(header, DateTime::FromParts(2027, 5, 1), Variant("no date"));
            }).number(),
            0);
}

TEST_F(LimitChecksTest, ScheduledQuantityAtAndOnePastTheLineQuantity) {
  const int32_t header = Contract("", "QUANTITY = 100");
  Schedule(header, DateTime::FromParts(2027, 5, 3), 40);
  Schedule(header, DateTime::FromParts(2027, 5, 10), 60);
  // 40 + 60 = 100 equals the line quantity, and the schedule of 1 added next makes 101.
  EXPECT_TRUE(WithinQuantity(header)) << "exactly the line quantity";
  Schedule(header, DateTime::FromParts(2027, 5, 11), 1);
  EXPECT_FALSE(WithinQuantity(header)) << "one unit more";
  Execute("UPDATE CONTRACTLINE SET QUANTITY = NULL WHERE CONTRACTHEADERID = " +
          std::to_string(header));
  EXPECT_TRUE(WithinQuantity(header)) << "a line without a quantity has no limit";
}

}  // namespace
}  // namespace talvo::testing
