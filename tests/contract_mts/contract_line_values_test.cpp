// Orders and invoices reported by procurement applications: the result
// rows, line and header totals they move, the limit alerts, the currency
// twins and the refusals that leave every figure as it was.
#include <cmath>
#include <limits>

#include "tests/support/line_values_fixture.h"

namespace talvo::testing {
namespace {

using ContractLineValuesTest = LineValuesTest;

TEST_F(ContractLineValuesTest, OrdersAddToTheApplicationsRowTheLineAndTheHeader) {
  const int32_t header = Contract();
  ActiveLine(header, 1);
  ActiveLine(header, 2, "CALLEDQUANTITY, CALLEDAMOUNT", "5, 50");
  Called(header, 1, "shop", 2, 20.5);
  // The clock moves on after the first order, so the TIMESTAMP check below can tell the first
  // order's time from a later one.
  Clock::Set(DateTime::FromParts(2026, 12, 11, 11, 0, 0));
  Called(header, 1, "SHOP", 3, 30.25);  // the identifier compares without case
  Called(header, 1, "desk", 1, 10);
  Called(header, 2, "shop", 4, 40);

  EXPECT_EQ(CountRows("CONTRACTRESULT"), 3);
  EXPECT_EQ(ResultColumn(header, 1, "shop", 2, "CALLEDQUANTITY").ToDouble(), 5);
  EXPECT_EQ(ResultColumn(header, 1, "shop", 2, "CALLEDAMOUNT").ToDouble(), 50.75);
  EXPECT_EQ(ResultColumn(header, 1, "desk", 2, "CALLEDAMOUNT").ToDouble(), 10);
  // The row keeps the time of the application's first order.
  EXPECT_EQ(ResultColumn(header, 1, "shop", 2, "TIMESTAMP").ToDate(),
            DateTime::FromParts(2026, 12, 11, 10, 15, 0));
  // The application's row is written with ORDERSERIES as an empty string, and INVOICEDQUANTITY
  // stays null until an invoice arrives.
  EXPECT_EQ(ResultColumn(header, 1, "shop", 2, "ORDERSERIES").ToString(), "");
  EXPECT_TRUE(ResultColumn(header, 1, "shop", 2, "INVOICEDQUANTITY").IsNull());

  // Blank totals count as 0; stored ones are added to.
  EXPECT_EQ(Number(header, 1, "CALLEDQUANTITY"), 6);
  EXPECT_EQ(Number(header, 1, "CALLEDAMOUNT"), 60.75);
  EXPECT_EQ(Number(header, 2, "CALLEDQUANTITY"), 9);
  EXPECT_EQ(Number(header, 2, "CALLEDAMOUNT"), 90);
  EXPECT_EQ(HeaderColumn(header, "CALLEDAMOUNT").ToDouble(), 100.75);
  EXPECT_TRUE(HeaderColumn(header, "INVOICEDAMOUNT").IsNull());
}

// The header starts at 1000 called and 7 invoiced, and every maximum is 1. Each invoice is
// subtracted from the called figures and added to the invoiced ones at every level.
TEST_F(ContractLineValuesTest, InvoicesMoveFiguresFromCalledToInvoiced) {
  const int32_t header = Contract(
      "CALLEDAMOUNT = 1000, INVOICEDAMOUNT = 7, MAXAMOUNT = 1, "
      "VALUECONTROL = 1");
  ActiveLine(header, 1, "MAXQUANTITY, MAXAMOUNT, VALUECONTROL", "1, 1, 1");
  Called(header, 1, "shop", 20, 200);
  // The order raised the header alert, since 1000 + 7 is past 1, and it is read off here. The
  // final check then sees only what the invoices raised.
  Alerts();
  // After 30/300 and 1/10, line and row go from 20/200 to 20 - 31 = -11 and 200 - 310 = -110, and
  // invoiced becomes 31/310. The header goes to 1200 - 310 = 890 called and 7 + 310 = 317
  // invoiced.
  Invoiced(header, 1, "shop", 30, 300);
  Invoiced(header, 1, "Shop", 1, 10);

  // Nothing keeps called figures from going below 0.
  EXPECT_EQ(ResultColumn(header, 1, "shop", 2, "CALLEDQUANTITY").ToDouble(), -11);
  EXPECT_EQ(ResultColumn(header, 1, "shop", 2, "INVOICEDQUANTITY").ToDouble(), 31);
  EXPECT_EQ(ResultColumn(header, 1, "shop", 2, "CALLEDAMOUNT").ToDouble(), -110);
  EXPECT_EQ(ResultColumn(header, 1, "shop", 2, "INVOICEDAMOUNT").ToDouble(), 310);
  EXPECT_EQ(Number(header, 1, "CALLEDQUANTITY"), -11);
  EXPECT_EQ(Number(header, 1, "INVOICEDQUANTITY"), 31);
  EXPECT_EQ(Number(header, 1, "CALLEDAMOUNT"), -110);
  EXPECT_EQ(Number(header, 1, "INVOICEDAMOUNT"), 310);
  EXPECT_EQ(HeaderColumn(header, "CALLEDAMOUNT").ToDouble(), 890);
  EXPECT_EQ(HeaderColumn(header, "INVOICEDAMOUNT").ToDouble(), 317);
  // An invoice tests no limit.
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(ContractLineValuesTest, AnInvoiceNeedsTheApplicationsOrders) {
  const int32_t header = Contract();
  ActiveLine(header, 1);
  ActiveLine(header, 2);
  Called(header, 1, "shop", 1, 1);
  // Figures is a snapshot of every stored figure. It is compared after the refusals to prove they
  // changed nothing.
  const std::string before = Figures(header);
  for (const auto& [line, application] : {std::pair{1, "desk"}, std::pair{2, "shop"}}) {
    const Failure failure = FailureOf(
        [&, line = line, application = application] { Invoiced(header, line, application, 1, 1); });
    EXPECT_EQ(failure.number(), kNoCalledRow) << application;
    EXPECT_NE(
        std::string(failure.what()).find("TalvoContractMTS.ContractLine.UpdateInvoicedValues"),
        std::string::npos);
  }
  EXPECT_EQ(Figures(header), before);
}

// The limits are tested on the totals before the posting.
struct LimitCase {
  const char* name;
  const char* header_columns;
  const char* line_columns;
  const char* line_values;
  // These are the alerts the single posting is expected to raise, in the order they are raised.
  std::vector<RaisedAlert> expected;
};

TEST_F(ContractLineValuesTest, LimitAlertsAtAndPastEachMaximum) {
  const std::string line_expiry = "2027-03-31";
  const std::string header_expiry = "2027-06-30";
  // Quantity is measured as called plus invoiced, so 60 + 41 = 101 is past 100. Amount works the
  // same way, so 200 + 300 = 500 is at its maximum and 200 + 301 is past it. Only a total strictly
  // above the maximum alerts, and only where VALUECONTROL is 1 and a maximum is stored.
  const std::vector<LimitCase> cases = {
      {"quantity at the maximum",
       "",
       "VALUECONTROL, MAXQUANTITY, CALLEDQUANTITY",
       "1, 100, 100",
       {}},
      {"quantity past it",
       "",
       "VALUECONTROL, MAXQUANTITY, CALLEDQUANTITY",
       "1, 100, 100.5",
       {{kQuantityExceeds, "1", line_expiry}}},
      {"called and invoiced quantity past it",
       "",
       "VALUECONTROL, MAXQUANTITY, CALLEDQUANTITY, INVOICEDQUANTITY",
       "1, 100, 60, 41",
       {{kQuantityExceeds, "1", line_expiry}}},
      {"line amount at the maximum",
       "",
       "VALUECONTROL, MAXAMOUNT, CALLEDAMOUNT, INVOICEDAMOUNT",
       "1, 500, 200, 300",
       {}},
      {"line amount past it",
       "",
       "VALUECONTROL, MAXAMOUNT, CALLEDAMOUNT, INVOICEDAMOUNT",
       "1, 500, 200, 301",
       {{kAmountExceeds, "1", line_expiry}}},
      {"line limits not enforced",
       "",
       "VALUECONTROL, MAXQUANTITY, CALLEDQUANTITY, MAXAMOUNT, CALLEDAMOUNT",
       "0, 1, 9, 1, 9",
       {}},
      {"no line maximum stored", "", "VALUECONTROL, CALLEDQUANTITY, CALLEDAMOUNT", "1, 9, 9", {}},
      {"header amount at the maximum",
       "VALUECONTROL = 1, MAXAMOUNT = 1000, CALLEDAMOUNT = 400, INVOICEDAMOUNT = 600",
       "",
       "",
       {}},
      {"header amount past it",
       "VALUECONTROL = 1, MAXAMOUNT = 1000, CALLEDAMOUNT = 400, INVOICEDAMOUNT = 601",
       "",
       "",
       {{kAmountExceeds, "1", header_expiry}}},
      {"header limit not enforced",
       "VALUECONTROL = 0, MAXAMOUNT = 1, CALLEDAMOUNT = 5",
       "",
       "",
       {}},
      {"no header maximum stored", "VALUECONTROL = 1, CALLEDAMOUNT = 5", "", "", {}},
      // The header's amount alert takes the line's place; the quantity
      // alert comes after it.
      {"everything past its maximum",
       "VALUECONTROL = 1, MAXAMOUNT = 10, CALLEDAMOUNT = 11",
       "VALUECONTROL, MAXQUANTITY, CALLEDQUANTITY, MAXAMOUNT, CALLEDAMOUNT",
       "1, 1, 2, 1, 2",
       {{kAmountExceeds, "1", header_expiry}, {kQuantityExceeds, "1", line_expiry}}},
  };
  for (const LimitCase& limit : cases) {
    SCOPED_TRACE(limit.name);
    // Each case gets its own contract and line, so no totals carry over. The two expiry dates
    // differ so the expected alerts show whether the line or the header raised each alert.
    std::string header_columns = "EXPIRYDATE = " + db::SqlDate(DateTime::FromParts(2027, 6, 30));
    // The extra columns are appended only when the case has some, which keeps the column list free
    // of a dangling comma.
    if (*limit.header_columns) header_columns += std::string(", ") + limit.header_columns;
    const int32_t header = Contract(header_columns);
    std::string line_columns = "EXPIRYDATE";
    std::string line_values = db::SqlDate(DateTime::FromParts(2027, 3, 31));
    if (*limit.line_columns) {
      line_columns += std::string(", ") + limit.line_columns;
      line_values += std::string(", ") + limit.line_values;
    }
    ActiveLine(header, 1, line_columns, line_values);
    // The posting of 1 and 1 does not count toward the test, because limits are checked against
    // the totals stored before it.
    Called(header, 1, "shop", 1, 1);
    EXPECT_EQ(Alerts(), limit.expected);
  }
}

// The first order is checked against 90, which is not past 100, so it raises nothing even though
// it leaves 110. The second order is checked against 110 and raises an alert.
TEST_F(ContractLineValuesTest, TheOrderThatReachesAMaximumRaisesNothingTheNextOneDoes) {
  const int32_t header = Contract();
  ActiveLine(header, 1, "VALUECONTROL, MAXQUANTITY, CALLEDQUANTITY", "1, 100, 90");
  Called(header, 1, "shop", 20, 0);
  EXPECT_TRUE(Alerts().empty());
  Called(header, 1, "shop", 0.5, 0);
  // A line without an expiry date gives an alert without one.
  EXPECT_EQ(Alerts(), (std::vector<RaisedAlert>{{kQuantityExceeds, "1", ""}}));
}

// The header total is already past its maximum, and BUYERID is cleared. The posting still lands (5
// + 1 = 6), but no ALERT row is written.
TEST_F(ContractLineValuesTest, AContractWithoutBuyerTakesPostingsAndTellsNobody) {
  const int32_t header = Contract("VALUECONTROL = 1, MAXAMOUNT = 1, CALLEDAMOUNT = 5");
  Execute("UPDATE CONTRACTHEADER SET BUYERID = NULL");
  ActiveLine(header, 1);
  Called(header, 1, "shop", 1, 1);
  EXPECT_EQ(HeaderColumn(header, "CALLEDAMOUNT").ToDouble(), 6);
  EXPECT_EQ(CountRows("ALERT"), 0);
}

// Figures are snapshotted after one valid order, so the comparisons below need a non-empty state
// to stay unchanged.
TEST_F(ContractLineValuesTest, BadPostingsFailAndMoveNothing) {
  const int32_t header = Contract();
  ActiveLine(header, 1);
  Called(header, 1, "shop", 1, 1);
  const std::string before = Figures(header);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    int32_t header;
    int32_t line;
    Variant application;
    Variant quantity;
    Variant amount;
    // Negative values, NaN and a whitespace-only application all report 5, even an amount of
    // -0.01. Text for a figure reports a type mismatch instead.
    int32_t number;
  } cases[] = {
      {"unknown header", header + 100, 1, Variant("shop"), Variant(1.0), Variant(1.0),
       kHeaderDoesNotExist},
      {"unknown line", header, 9, Variant("shop"), Variant(1.0), Variant(1.0), kLineDoesNotExist},
      {"negative quantity", header, 1, Variant("shop"), Variant(-1.0), Variant(1.0), 5},
      {"negative amount", header, 1, Variant("shop"), Variant(1.0), Variant(-0.01), 5},
      {"not a number", header, 1, Variant("shop"), Variant(nan), Variant(1.0), 5},
      {"text for a figure", header, 1, Variant("shop"), Variant("twelve"), Variant(1.0),
       err::kTypeMismatch},
      {"blank application", header, 1, Variant("  "), Variant(1.0), Variant(1.0), 5},
  };
  // Both methods must refuse every case the same way, and the figures are compared after each
  // single call.
  for (const char* method : {"UpdateCalledValues", "UpdateInvoicedValues"}) {
    for (const auto& bad : cases) {
      SCOPED_TRACE(std::string(method) + ": " + bad.name);
      EXPECT_EQ(NumberOf([&] {
                  CallByName(lines_, method,
                             {Variant(bad.header), Variant(bad.line), bad.application, bad.quantity,
                              bad.amount});
                }),
                bad.number);
      EXPECT_EQ(Figures(header), before);
    }
  }
}

// The fixture uses the methods with a currency argument. A rate of 0.5 from USD to EUR and a
// contract in EUR let each amount be checked after conversion.
class ContractLineCurrencyTest : public LineValuesTest {
 protected:
  void SetUp() override {
    LineValuesTest::SetUp();
    // If the base fixture skipped or failed, no rate or contract is created.
    if (IsSkipped() || HasFatalFailure()) return;
    CallByName(
        GetComponent("MerexCommon.Currency"), "SetRate",
        {Variant("USD"), Variant("EUR"), Variant(DateTime::FromParts(2026, 1, 1)), Variant(0.5)});
    header_ = Contract("CURRENCYCODE = 'EUR'");
    ActiveLine(header_, 1);
  }
  void Post(const char* method, double quantity, double amount, const std::string& currency) {
    CallByName(lines_, method,
               {Variant(header_), Variant(int32_t{1}), Variant("shop"), Variant(quantity),
                Variant(amount), Variant(currency)});
  }
  int32_t header_ = 0;
};

TEST_F(ContractLineCurrencyTest, AmountsAreBookedInTheContractsCurrency) {
  Post("UpdateCalledValues21", 4, 100, "usd");
  Post("UpdateCalledValues21", 1, 7.5, "eur");  // the same code in another case
  Post("UpdateInvoicedValues21", 2, 20.0002, "USD");
  Post("UpdateInvoicedValues21", 1, 3, "EUR");
  // The quantity is never converted; amounts go through four decimals.
  EXPECT_EQ(Number(header_, 1, "CALLEDQUANTITY"), 2);
  EXPECT_EQ(Number(header_, 1, "INVOICEDQUANTITY"), 3);
  EXPECT_NEAR(Number(header_, 1, "CALLEDAMOUNT"), 50 + 7.5 - 10.0001 - 3, 1e-9);
  EXPECT_NEAR(Number(header_, 1, "INVOICEDAMOUNT"), 13.0001, 1e-9);
  EXPECT_NEAR(HeaderColumn(header_, "INVOICEDAMOUNT").ToDouble(), 13.0001, 1e-9);
  EXPECT_NEAR(ResultColumn(header_, 1, "shop", 2, "INVOICEDAMOUNT").ToDouble(), 13.0001, 1e-9);
}

// One valid EUR order gives the figures a non-empty state before the refusals.
TEST_F(ContractLineCurrencyTest, AnUnknownCurrencyMovesNothing) {
  Post("UpdateCalledValues21", 1, 1, "EUR");
  const std::string before = Figures(header_);
  for (const char* method : {"UpdateCalledValues21", "UpdateInvoicedValues21"}) {
    // "XYZ" has no rate. The failure text must name the method that was called and say "No
    // exchange rate".
    const Failure failure = FailureOf([&] { Post(method, 1, 1, "XYZ"); });
    EXPECT_NE(
        std::string(failure.what()).find(std::string("TalvoContractMTS.ContractLine.") + method),
        std::string::npos)
        << failure.what();
    EXPECT_NE(std::string(failure.what()).find("No exchange rate"), std::string::npos);
  }
  // With a currency argument, a negative amount is still refused with 5.
  EXPECT_EQ(NumberOf([&] { Post("UpdateCalledValues21", 1, -1, "USD"); }), 5);
  EXPECT_EQ(Figures(header_), before);
}

}  // namespace
}  // namespace talvo::testing
