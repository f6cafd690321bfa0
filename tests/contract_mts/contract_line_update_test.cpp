// Changing contract lines: one line or all of a header, reference checks
// against the master data, the quantity limit, the amount, tiers followed
// on a quantity change, and that a failing call writes nothing.
#include "foundation/components/object_context.h"
#include "foundation/data_access/column_names.h"
#include "foundation/data_access/connection.h"
#include "tests/support/contract_line_fixture.h"

namespace talvo::testing {
namespace {

class ContractLineUpdateTest : public ContractLineTest {
 protected:
  void SetUp() override {
    ContractLineTest::SetUp();
    // When the base fixture skips, nothing is created and header_ stays 0.
    if (IsSkipped()) return;
    header_ = NewHeader();
    // Two priced lines: 8 x 5 = 40 and 10 x 2 less 10% = 18.
    Create(header_, Values({{"QUANTITY", Variant(8.0)},
                            {"MAXQUANTITY", Variant(20.0)},
                            {"PRICE", Variant(5.0)},
                            {"DISCPERC", Variant(0.0)},
                            {"DISCAMOUNT", Variant(0.0)},
                            {"LANDEDCOST", Variant(0.0)}}));
    Create(header_, Values({{"QUANTITY", Variant(10.0)},
                            {"MAXQUANTITY", Variant(12.0)},
                            {"PRICE", Variant(2.0)},
                            {"DISCPERC", Variant(10.0)},
                            {"DISCAMOUNT", Variant(0.0)},
                            {"LANDEDCOST", Variant(0.0)}}));
    // The master data holds only product 1001, office Berlin, partner 7 and its address 70, so
    // product 1002, office Paris and addresses 71 and 72 are unknown to the reference checks.
    Load("AddProduct", {Variant(int32_t{1001}), Variant("P-1001"), Variant("Hex bolt")});
    Load("AddOffice", {Variant("Berlin")});
    Load("AddBusinessPartner", {Variant(int32_t{7}), Variant("ACME")});
    Load("AddAddress", {Variant(int32_t{70}), Variant(int32_t{7}), Variant("ACME-DOCK")});
  }

  // The tests address the two lines made in SetUp as ids 1 and 2, in creation order.
  int32_t header_ = 0;
};

TEST_F(ContractLineUpdateTest, OneLineOrEveryLine) {
  Update(header_, Values({{"REMARK", Variant("only two")}}), Variant(int32_t{2}));
  EXPECT_TRUE(Column(header_, 1, "REMARK").IsNull());
  EXPECT_EQ(Column(header_, 2, "REMARK").ToString(), "only two");

  // With no line id, every line of header_ takes both columns.
  Update(header_, Values({{"REMARK", Variant("all")}, {"UNIT", Variant("PCE")}}));
  for (int32_t line : {1, 2}) {
    EXPECT_EQ(Column(header_, line, "REMARK").ToString(), "all");
    EXPECT_EQ(Column(header_, line, "UNIT").ToString(), "PCE");
  }
  // Only columns of the dictionary change; the amounts stay.
  EXPECT_DOUBLE_EQ(Number(header_, 1, "LINEAMOUNT"), 40);
  EXPECT_DOUBLE_EQ(Number(header_, 2, "LINEAMOUNT"), 18);
}

// Changing "every line" of a header that has none is refused as the empty
// line list it is, never reported as done.
TEST_F(ContractLineUpdateTest, HeaderWithoutLinesIsRefused) {
  const int32_t empty = NewHeader();
  const Failure failure = FailureOf([&] { Update(empty, Values({{"REMARK", Variant("x")}})); });
  // The refusal is the database layer's statement error, not a contract-line error number, so only
  // its message identifies the empty line list.
  EXPECT_EQ(failure.number(), db::kDatabaseStatementError);
  EXPECT_NE(failure.description().find("IN list must not be empty"), std::string::npos)
      << failure.description();
  EXPECT_EQ(CountRows("CONTRACTLINE", "CONTRACTHEADERID = " + std::to_string(empty)), 0);
}

TEST_F(ContractLineUpdateTest, ReferenceChecks) {
  struct Case {
    const char* name;
    DictionaryPtr values;
    int32_t number;  // 0: accepted
  };
  const Case cases[] = {
      {"known product", Values({{"PRODID", Variant(int32_t{1001})}}), 0},
      {"product as text", Values({{"PRODID", Variant("1001")}}), 0},
      {"unknown product", Values({{"PRODID", Variant(int32_t{1002})}}), kProduct},
      {"known office, any case", Values({{"ADMINOFFICE", Variant("BERLIN")}}), 0},
      {"unknown office", Values({{"ADMINOFFICE", Variant("Paris")}}), kAdminOffice},
      {"known ship-to", Values({{"SHIPTOADDR", Variant(int32_t{70})}}), 0},
      {"unknown ship-to", Values({{"SHIPTOADDR", Variant(int32_t{71})}}), kShipToAddress},
      {"unknown ship-from", Values({{"SHIPFMADDR", Variant(int32_t{71})}}), kShipFromAddress},
      {"address 0 is not checked", Values({{"SHIPTOADDR", Variant(int32_t{0})}}), 0},
      {"blank product clears it", Values({{"PRODID", Variant("  ")}}), 0},
      {"product checked before office",
       Values({{"ADMINOFFICE", Variant("Paris")}, {"PRODID", Variant(int32_t{5})}}), kProduct},
      {"office checked before addresses",
       Values({{"SHIPFMADDR", Variant(int32_t{71})},
               {"SHIPTOADDR", Variant(int32_t{71})},
               {"ADMINOFFICE", Variant("Paris")}}),
       kAdminOffice},
      {"a key in another case is checked too", Values({{"prodid", Variant(int32_t{1002})}}),
       kProduct},
      {"ship-to checked before ship-from",
       Values({{"SHIPFMADDR", Variant(int32_t{71})}, {"SHIPTOADDR", Variant(int32_t{72})}}),
       kShipToAddress},
  };
  for (const Case& c : cases) {
    // NumberOf gives 0 when the call does not fail, which is how the accepted cases are matched.
    EXPECT_EQ(NumberOf([&] { Update(header_, c.values, Variant(int32_t{1})); }), c.number)
        << c.name;
  }
  // These values come from the last accepted writes: the blank product cleared PRODID, "address 0"
  // stored 0, and the office keeps the "BERLIN" case it was given.
  EXPECT_TRUE(Column(header_, 1, "PRODID").IsNull());
  EXPECT_EQ(Column(header_, 1, "SHIPTOADDR").ToLong(), 0);
  EXPECT_EQ(Column(header_, 1, "ADMINOFFICE").ToString(), "BERLIN");
}

TEST_F(ContractLineUpdateTest, LineThatDoesNotExist) {
  Failure failure = FailureOf([&] {
    Update(header_, Values({{"REMARK", Variant("x")}}), Variant(int32_t{3}));
  });
  EXPECT_EQ(failure.number(), kLineDoesNotExist);
  EXPECT_NE(failure.description().find(" METHOD: TalvoContractMTS.ContractLine.UpdateContractLine"),
            std::string::npos);
  EXPECT_NE(failure.description().find("Contract Line does not exist"), std::string::npos);
  // A line of another header is not this header's.
  const int32_t other = NewHeader();
  EXPECT_EQ(NumberOf([&] {
              Update(other, Values({{"REMARK", Variant("x")}}), Variant(int32_t{1}));
            }),
            kLineDoesNotExist);
}

TEST_F(ContractLineUpdateTest, QuantityAboveMaximumChangesNothing) {
  Failure failure = FailureOf([&] {
    Update(header_, Values({{"MAXQUANTITY", Variant(5.0)}, {"REMARK", Variant("x")}}),
           Variant(int32_t{1}));
  });
  EXPECT_EQ(failure.number(), kMaximumBelowQuantity);
  EXPECT_NE(failure.description().find(
                "Maximum quantity is less than the quantity. Contract header & line :: " +
                std::to_string(header_) + " - 1"),
            std::string::npos);
  EXPECT_DOUBLE_EQ(Number(header_, 1, "MAXQUANTITY"), 20);
  EXPECT_TRUE(Column(header_, 1, "REMARK").IsNull());

  // Equal is allowed; a line without a maximum has no limit to check.
  Update(header_, Values({{"QUANTITY", Variant(20.0)}}), Variant(int32_t{1}));
  Execute("UPDATE CONTRACTLINE SET MAXQUANTITY = NULL WHERE CONTRACTLINEID = 1");
  Update(header_, Values({{"QUANTITY", Variant(500.0)}}), Variant(int32_t{1}));
  EXPECT_DOUBLE_EQ(Number(header_, 1, "QUANTITY"), 500);
}

TEST_F(ContractLineUpdateTest, FailureOnTheSecondLineWritesNothingOfTheCall) {
  // Line 1 may take 11 (maximum 20), line 2 may not (maximum 12 < 13).
  Failure limit = FailureOf([&] {
    Update(header_, Values({{"QUANTITY", Variant(13.0)}, {"REMARK", Variant("changed")}}));
  });
  EXPECT_EQ(limit.number(), kMaximumBelowQuantity);
  EXPECT_NE(limit.description().find(" - 2"), std::string::npos);
  // Line 2's amount overflows; line 1's would not.
  Execute("UPDATE CONTRACTLINE SET PRICE = 2e14 WHERE CONTRACTLINEID = 2");
  Failure amount = FailureOf([&] {
    Update(header_, Values({{"QUANTITY", Variant(11.0)}, {"REMARK", Variant("changed")}}));
  });
  EXPECT_EQ(amount.number(), kAmountExceedsLimit);
  for (int32_t line : {1, 2}) {
    EXPECT_TRUE(Column(header_, line, "REMARK").IsNull()) << line;
  }
  EXPECT_DOUBLE_EQ(Number(header_, 1, "QUANTITY"), 8);
  EXPECT_DOUBLE_EQ(Number(header_, 1, "LINEAMOUNT"), 40);
}

TEST_F(ContractLineUpdateTest, FailureDoomsTheCallersTransaction) {
  {
    // Both component calls inside the scope join its transaction. The create and the first update
    // succeed, but the failing update dooms the transaction, so Commit throws and nothing of the
    // scope is kept.
    TransactionScope scope;
    ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
    CallByName(lines, "CreateContractLine", {Variant(header_), Variant(Dictionary::Create())});
    CallByName(
        lines, "UpdateContractLine",
        {Variant(header_), Variant(Values({{"REMARK", Variant("one")}})), Variant(int32_t{1})});
    EXPECT_THROW(CallByName(lines, "UpdateContractLine",
                            {Variant(header_), Variant(Values({{"QUANTITY", Variant(13.0)}}))}),
                 Failure);
    EXPECT_THROW(scope.Commit(), Failure);
  }
  // Only the two SetUp lines remain, and REMARK "one" is gone, so the successful calls were undone
  // too.
  EXPECT_EQ(CountRows("CONTRACTLINE"), 2);
  EXPECT_TRUE(Column(header_, 1, "REMARK").IsNull());
}

TEST_F(ContractLineUpdateTest, AmountFollowsItsInputs) {
  struct Case {
    const char* name;
    DictionaryPtr values;
    double line1, line2;  // LINEAMOUNT afterwards
  };
  const Case cases[] = {
      {"other columns leave it", Values({{"REMARK", Variant("x")}}), 40, 18},
      {"quantity alone: stored price and discount", Values({{"QUANTITY", Variant(10.0)}}), 50, 18},
      {"price", Values({{"PRICE", Variant(3.0)}}), 30, 27},
      {"discount amount", Values({{"DISCAMOUNT", Variant(4.0)}}), 26, 26},
      {"back to the percentage",
       Values({{"DISCAMOUNT", Variant(0.0)}, {"DISCPERC", Variant(50.0)}}), 15, 15},
      {"a caller's line amount is not taken", Values({{"LINEAMOUNT", Variant(1.0)}}), 15, 15},
      {"keys in another case count", Values({{"Price", Variant(2.0)}}), 10, 10},
  };
  for (const Case& c : cases) {
    Update(header_, c.values);
    EXPECT_DOUBLE_EQ(Number(header_, 1, "LINEAMOUNT"), c.line1) << c.name;
    EXPECT_DOUBLE_EQ(Number(header_, 2, "LINEAMOUNT"), c.line2) << c.name;
  }
}

TEST_F(ContractLineUpdateTest, QuantityChangeFollowsTiers) {
  const std::string line1 =
      " WHERE CONTRACTHEADERID = " + std::to_string(header_) + " AND CONTRACTLINEID = 1";
  // Price tiers apply only to a line flagged for them; the raised maximum of 1000 lets the larger
  // quantities pass the limit check.
  Execute("UPDATE CONTRACTLINE SET INCLPRICEBKP = 1, BREAKUPTYPE = 1, MAXQUANTITY = 1000" + line1);
  for (const char* tier : {"10, 5", "50, 4.5", "100, 4"}) {
    Execute(
        "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE) VALUES (" +
        std::to_string(header_) + ", 1, " + tier + ")");
  }
  auto values = Values({{"QUANTITY", Variant(60.0)}});
  // Quantity 60 takes the 50-tier price 4.5, the highest tier not above 60, so the amount is 60 x
  // 4.5 = 270.
  Update(header_, values, Variant(int32_t{1}));
  EXPECT_DOUBLE_EQ(Number(header_, 1, "PRICE"), 4.5);
  EXPECT_DOUBLE_EQ(Number(header_, 1, "LINEAMOUNT"), 270);
  EXPECT_DOUBLE_EQ(values->Item(Variant("PRICE")).ToDouble(), 4.5);  // left for the caller

  // The same quantity as stored takes nothing from the tiers.
  Execute("UPDATE CONTRACTLINE SET PRICE = 6" + line1);
  // PRICE was set to 6 directly. Because the quantity equals the stored 60 and no price is given,
  // neither the price nor the amount 270 is recomputed.
  Update(header_, Values({{"QUANTITY", Variant(60.0)}, {"REMARK", Variant("same")}}),
         Variant(int32_t{1}));
  EXPECT_DOUBLE_EQ(Number(header_, 1, "PRICE"), 6);
  EXPECT_DOUBLE_EQ(Number(header_, 1, "LINEAMOUNT"), 270);

  // Discount tiers follow as well.
  Execute("UPDATE CONTRACTLINE SET INCLDISCBKP = 1" + line1);
  for (const char* tier : {"10, 0, 0", "100, 5, 0", "200, 5, 30"}) {
    Execute(
        "INSERT INTO CONTRACTDISCOUNT (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, DISCPERC, "
        "DISCAMOUNT) VALUES (" +
        std::to_string(header_) + ", 1, " + tier + ")");
  }
  // Quantity 150 takes price 4 and the 100-tier 5%, so the amount is 600 less 5% = 570. At 200,
  // the 30 discount amount is taken instead of 5%: 800 - 30 = 770.
  Update(header_, Values({{"QUANTITY", Variant(150.0)}}), Variant(int32_t{1}));
  EXPECT_DOUBLE_EQ(Number(header_, 1, "PRICE"), 4);
  EXPECT_DOUBLE_EQ(Number(header_, 1, "DISCPERC"), 5);
  EXPECT_DOUBLE_EQ(Number(header_, 1, "LINEAMOUNT"), 570);
  Update(header_, Values({{"QUANTITY", Variant(200.0)}}), Variant(int32_t{1}));
  EXPECT_DOUBLE_EQ(Number(header_, 1, "DISCAMOUNT"), 30);
  EXPECT_DOUBLE_EQ(Number(header_, 1, "LINEAMOUNT"), 770);

  // Every line: only the line with tiers takes them; the other keeps the
  // caller's price.
  auto all = Values({{"QUANTITY", Variant(12.0)}, {"PRICE", Variant(3.0)}});
  Update(header_, all);
  EXPECT_DOUBLE_EQ(Number(header_, 1, "PRICE"), 5);
  EXPECT_DOUBLE_EQ(Number(header_, 1, "DISCAMOUNT"), 0);
  EXPECT_DOUBLE_EQ(Number(header_, 1, "LINEAMOUNT"), 60);
  EXPECT_DOUBLE_EQ(Number(header_, 2, "PRICE"), 3);
  EXPECT_DOUBLE_EQ(Number(header_, 2, "LINEAMOUNT"), 32.4);
  EXPECT_DOUBLE_EQ(all->Item(Variant("PRICE")).ToDouble(), 5);
}

TEST_F(ContractLineUpdateTest, LandedCostBasis) {
  // Under this setting the amount is based on LANDEDCOST instead of the stored price 5, which
  // would have given 40.
  InstallNorde(Variant("1"));
  Update(header_, Values({{"LANDEDCOST", Variant(6.0)}}), Variant(int32_t{1}));
  EXPECT_DOUBLE_EQ(Number(header_, 1, "LINEAMOUNT"), 48);  // 8 x 6
}

TEST_F(ContractLineUpdateTest, BlanksBecomeNullForTheCallerAndTheRow) {
  Update(header_, Values({{"UNIT", Variant("PCE")}}), Variant(int32_t{1}));
  // A blank string and an empty Variant are both turned into Null, in the caller's dictionary as
  // well as in the row.
  auto values = Values({{"UNIT", Variant("  ")}, {"REMARK", Variant()}});
  Update(header_, values, Variant(int32_t{1}));
  EXPECT_TRUE(values->Item(Variant("UNIT")).IsNull());
  EXPECT_TRUE(values->Item(Variant("REMARK")).IsNull());
  EXPECT_TRUE(Column(header_, 1, "UNIT").IsNull());
  // A blank amount input cannot be converted.
  EXPECT_EQ(NumberOf([&] {
              Update(header_, Values({{"PRICE", Variant("")}}));
            }),
            err::kInvalidUseOfNull);
}

TEST_F(ContractLineUpdateTest, KeysThatAreNoColumnNamesAreRefused) {
  Failure failure = FailureOf([&] {
    // The key is checked as a column name before any statement runs, so the embedded SQL never
    // reaches the database and no REMARK is set.
    Update(header_, Values({{"REMARK = 'x' WHERE 1=1; --", Variant("y")}}));
  });
  EXPECT_EQ(failure.number(), db::kUnsafeSqlArgument);
  EXPECT_EQ(CountRows("CONTRACTLINE", "REMARK IS NOT NULL"), 0);
  // A well-formed name that is not a column of the table is refused as well, though its error
  // number is not fixed here.
  EXPECT_NE(NumberOf([&] { Update(header_, Values({{"NOSUCHCOLUMN", Variant(1)}})); }), 0);
}

}  // namespace
}  // namespace talvo::testing
