// Creating contract lines: numbering, defaults, value control, the line
// amount rule with its limit and landed-cost basis, and the failures.
#include "foundation/data_access/column_names.h"
#include "foundation/data_access/lib_data_access.h"
#include "tests/support/contract_line_fixture.h"

namespace talvo::testing {
namespace {

// Builds the five amount inputs of a line, so each case sets quantity, price, percentage, absolute
// discount and landed cost together.
DictionaryPtr Amounts(double quantity, double price, double percent, double amount, double landed) {
  return Values({{"QUANTITY", Variant(quantity)},
                 {"PRICE", Variant(price)},
                 {"DISCPERC", Variant(percent)},
                 {"DISCAMOUNT", Variant(amount)},
                 {"LANDEDCOST", Variant(landed)}});
}

// Line numbers count per header, starting at 1 and going one above the highest.
TEST_F(ContractLineTest, NumberingTakesHighestPlusOne) {
  const int32_t empty = NewHeader();
  EXPECT_EQ(Create(empty, Dictionary::Create()), 1);
  EXPECT_EQ(Create(empty, Dictionary::Create()), 2);

  const int32_t gaps = NewHeader();
  // Gaps at 3 and 4 are not filled: the next number is 5 + 1 = 6.
  for (int32_t line : {1, 2, 5}) InsertLine(gaps, line);
  EXPECT_EQ(Create(gaps, Dictionary::Create()), 6);

  // A freed highest number is given again; a freed lower one is not.
  Execute("DELETE FROM CONTRACTLINE WHERE CONTRACTHEADERID = " + std::to_string(gaps) +
          " AND CONTRACTLINEID IN (6, 2)");
  // The highest is now 5, so 6 is given again, while the freed 2 stays unused.
  EXPECT_EQ(Create(gaps, Dictionary::Create()), 6);
  // Lines of other headers do not count.
  EXPECT_EQ(Create(empty, Dictionary::Create()), 3);
}

// The highest line number is read on a connection the caller passes, and a header with no lines
// gives 0.
TEST_F(ContractLineTest, MaxLineIdReadsOnTheCallersConnection) {
  const int32_t header = NewHeader();
  db::ConnectionPtr connection = GetTalvoConnection();
  auto highest = [&] {
    return CallByName(lines_, "GetMaxLineIdInHeader", {Variant(header), Variant(connection)})
        .ToLong();
  };
  EXPECT_EQ(highest(), 0);
  InsertLine(header, 7);
  EXPECT_EQ(highest(), 7);
  EXPECT_TRUE(connection->IsOpen());  // the caller's connection stays open
  CloseConnection(connection);
  // Text passed where the connection belongs fails with object-required.
  Failure no_connection = FailureOf([&] {
    CallByName(lines_, "GetMaxLineIdInHeader", {Variant(header), Variant("Ledra")});
  });
  EXPECT_EQ(no_connection.number(), err::kObjectRequired);
}

TEST_F(ContractLineTest, DefaultsAreStoredAndLeftInTheCallersDictionary) {
  const int32_t header = NewHeader();
  // Defaults for ORIGIN (1) and EFFECTIVEDATE are stored and also written into the caller's
  // dictionary.
  auto values = Values({{"REMARK", Variant("first")}});
  const int32_t line = Create(header, values);
  EXPECT_EQ(Column(header, line, "ORIGIN").ToLong(), 1);
  EXPECT_EQ(Column(header, line, "EFFECTIVEDATE").ToDate(), DateTime::FromParts(2026, 12, 11));
  EXPECT_EQ(values->Item(Variant("ORIGIN")).ToLong(), 1);
  EXPECT_EQ(values->Item(Variant("EFFECTIVEDATE")).ToDate(), DateTime::FromParts(2026, 12, 11));

  // Keys name columns in any letter case, and the amount 2 × 4 = 8 is still worked out. The
  // dictionary keeps its lower-case key and gets no upper-case ORIGIN.
  auto lower = Values(
      {{"origin", Variant(int32_t{3})}, {"Quantity", Variant(2.0)}, {"price", Variant(4.0)}});
  const int32_t third = Create(header, lower);
  EXPECT_EQ(Column(header, third, "ORIGIN").ToLong(), 3);  // keys name columns in any case
  EXPECT_DOUBLE_EQ(Number(header, third, "LINEAMOUNT"), 8);
  EXPECT_FALSE(lower->Exists(Variant("ORIGIN")));

  // Values the caller gives are stored in place of the defaults.
  auto given = Values({{"ORIGIN", Variant(int32_t{2})},
                       {"EFFECTIVEDATE", Variant(DateTime::FromParts(2027, 1, 5))}});
  const int32_t second = Create(header, given);
  EXPECT_EQ(Column(header, second, "ORIGIN").ToLong(), 2);
  EXPECT_EQ(Column(header, second, "EFFECTIVEDATE").ToDate(), DateTime::FromParts(2027, 1, 5));
}

// With VALUECONTROL 1 or true, a MAXQUANTITY below QUANTITY is raised to it; with 2 it is kept.
// The stored value is also written back to the dictionary.
TEST_F(ContractLineTest, ValueControlRaisesTheMaximumQuantity) {
  const int32_t header = NewHeader();
  struct Case {
    Variant control;
    double quantity, maximum;
    double stored;
  };
  const Case cases[] = {
      {Variant(int32_t{1}), 100, 50, 100},  // raised to the quantity
      {Variant(int32_t{2}), 100, 50, 50},   // no value control
      {Variant(int32_t{1}), 40, 50, 50},    // already above
      {Variant(true), 100, 50, 100},        // a flag given as a boolean
  };
  for (const Case& c : cases) {
    auto values = Values({{"VALUECONTROL", c.control},
                          {"QUANTITY", Variant(c.quantity)},
                          {"MAXQUANTITY", Variant(c.maximum)}});
    const int32_t line = Create(header, values);
    EXPECT_DOUBLE_EQ(Number(header, line, "MAXQUANTITY"), c.stored) << c.quantity;
    EXPECT_DOUBLE_EQ(values->Item(Variant("MAXQUANTITY")).ToDouble(), c.stored);
  }
}

TEST_F(ContractLineTest, LineAmountRule) {
  const int32_t header = NewHeader();
  struct Case {
    const char* name;
    double quantity, price, percent, amount, landed;
    double expected;
  };
  // 10 × 5 = 50 less 10% gives 45. An amount of 3 replaces the percentage: 50 less 3 = 47. An
  // amount of 10 on 5 gives -5. 3 × 0.1 is kept unrounded. A negative amount falls back to the
  // 20%: 40. The landed cost of 6 does not enter here.
  const Case cases[] = {
      {"percentage", 10, 5, 10, 0, 6, 45},
      {"absolute discount replaces the percentage", 10, 5, 10, 3, 6, 47},
      {"negative amount accepted", 1, 5, 0, 10, 0, -5},
      {"no rounding", 3, 0.1, 0, 0, 0, 3 * 0.1},
      {"negative discount amount: percentage", 10, 5, 20, -1, 0, 40},
  };
  for (const Case& c : cases) {
    const int32_t line =
        Create(header, Amounts(c.quantity, c.price, c.percent, c.amount, c.landed));
    EXPECT_DOUBLE_EQ(Number(header, line, "LINEAMOUNT"), c.expected) << c.name;
  }
}

TEST_F(ContractLineTest, LandedCostBasisWithTheTenderingProduct) {
  const int32_t header = NewHeader();
  auto amount = [&] {
    return Number(header, Create(header, Amounts(10, 5, 0, 0, 6)), "LINEAMOUNT");
  };
  // The planned acquisition cost parameter counts only once InstallNorde has run. With value 1 the
  // basis is the landed cost, 10 × 6 = 60; with 2, or with no parameter row, it is the price, 10 ×
  // 5 = 50.
  Load("SetParameter", {Variant("PLANNEDACQUISITIONCOST"), Variant("1")});
  EXPECT_DOUBLE_EQ(amount(), 50);  // not installed: the parameter does not count
  InstallNorde(Variant("1"));
  EXPECT_DOUBLE_EQ(amount(), 60);  // landed cost basis
  InstallNorde(Variant("2"));
  EXPECT_DOUBLE_EQ(amount(), 50);  // price basis
  Execute("DELETE FROM NORDEPARAMETER");
  EXPECT_DOUBLE_EQ(amount(), 50);  // never set: price basis
}

TEST_F(ContractLineTest, AmountLimit) {
  const int32_t header = NewHeader();
  // 1 × 999999999999999 is accepted, while 1000 × 1e12 = 1e15 is refused.
  const int32_t line = Create(header, Amounts(1, 999999999999999.0, 0, 0, 0));
  EXPECT_DOUBLE_EQ(Number(header, line, "LINEAMOUNT"), 999999999999999.0);

  Failure failure = FailureOf([&] { Create(header, Amounts(1000, 1e12, 0, 0, 0)); });
  EXPECT_EQ(failure.number(), kAmountExceedsLimit);
  // The failure carries the source, and a description naming both the amount rule and the calling
  // method.
  EXPECT_EQ(failure.source(), "Talvo Contracts");
  // Laid out by the amount rule and again by the method that called it.
  EXPECT_NE(failure.description().find("TalvoContractMTS.ContractUtility.CalculateAmount"),
            std::string::npos);
  EXPECT_NE(failure.description().find(" METHOD: TalvoContractMTS.ContractLine.CreateContractLine"),
            std::string::npos);
  EXPECT_NE(
      failure.description().find("The amount of the contract line has exceeded the maximum limit."),
      std::string::npos);
  // Only the line that was accepted is stored.
  EXPECT_EQ(CountRows("CONTRACTLINE"), 1);
}

// Empty or all-space text is stored as NULL, and other text as given.
TEST_F(ContractLineTest, BlankTextIsStoredAsNull) {
  const int32_t header = NewHeader();
  auto values =
      Values({{"REMARK", Variant("   ")}, {"UNIT", Variant("")}, {"PROJCODE", Variant("P")}});
  const int32_t line = Create(header, values);
  EXPECT_TRUE(Column(header, line, "REMARK").IsNull());
  EXPECT_TRUE(Column(header, line, "UNIT").IsNull());
  EXPECT_EQ(Column(header, line, "PROJCODE").ToString(), "P");
  // An amount input the caller did not give counts as 0 and stays NULL.
  EXPECT_DOUBLE_EQ(Number(header, line, "LINEAMOUNT"), 0);
  // PRICE was not given, so it stays NULL, while the amount counts it as 0.
  EXPECT_TRUE(Column(header, line, "PRICE").IsNull());
}

// A CONTRACTLINEID in the dictionary is used as the number, and the next line then takes 41.
TEST_F(ContractLineTest, CallersNumberReplacesTheComputedOne) {
  const int32_t header = NewHeader();
  EXPECT_EQ(Create(header, Values({{"CONTRACTLINEID", Variant(int32_t{40})}})), 40);
  EXPECT_EQ(Create(header, Dictionary::Create()), 41);
}

TEST_F(ContractLineTest, CreateFailures) {
  const int32_t header = NewHeader();
  struct Case {
    const char* name;
    int32_t header;
    DictionaryPtr values;
    int32_t number;
  };
  // A header 1000 past the new one does not exist, a blank PRICE is an invalid use of null, and a
  // key that is not a plain column name is refused. Each failure names CreateContractLine in its
  // description.
  const Case cases[] = {
      {"header does not exist", header + 1000, Dictionary::Create(), kHeaderDoesNotExist},
      {"blank amount input", header, Values({{"QUANTITY", Variant(1.0)}, {"PRICE", Variant("")}}),
       err::kInvalidUseOfNull},
      {"no plain column name", header, Values({{"REMARK) VALUES (1); --", Variant("x")}}),
       db::kUnsafeSqlArgument},
  };
  for (const Case& c : cases) {
    Failure failure = FailureOf([&] { Create(c.header, c.values); });
    EXPECT_EQ(failure.number(), c.number) << c.name;
    EXPECT_NE(failure.description().find("TalvoContractMTS.ContractLine.CreateContractLine"),
              std::string::npos)
        << c.name;
  }
  // A key that is no column of the table is refused by the data layer.
  EXPECT_NE(NumberOf([&] { Create(header, Values({{"NOSUCHCOLUMN", Variant(1.0)}})); }), 0);
  // None of the failed creates left a row.
  EXPECT_EQ(CountRows("CONTRACTLINE"), 0);
}

TEST_F(ContractLineTest, HeaderFailureMessage) {
  // An unknown header fails with the header-missing text in its description.
  Failure failure = FailureOf([&] { Create(424242, Dictionary::Create()); });
  EXPECT_EQ(failure.source(), "Talvo Contracts");
  EXPECT_NE(failure.description().find(" DESC: Contract Header does not exist."),
            std::string::npos);
}

}  // namespace
}  // namespace talvo::testing
