// Price and discount tiers of contract lines: the tier that applies to a
// quantity, adding, deleting, changing and copying tiers, and the line's
// flags, type, price, discount and amount following them.
#include "contract_mts/line/contract_line.h"
#include "foundation/components/object_context.h"
#include "foundation/data_access/connection.h"
#include "foundation/data_access/lib_data_access.h"
#include "tests/support/contract_line_fixture.h"

namespace talvo::testing {
namespace {

// kMinimum and kUpto are the breakup types given to the add and evaluation calls, while kPrice and
// kDiscount choose which kind of tier is evaluated; the two pairs share the values 1 and 2 but
// fill different arguments.
constexpr int32_t kMinimum = 1;
constexpr int32_t kUpto = 2;
constexpr int32_t kPrice = 1;
constexpr int32_t kDiscount = 2;

// Two-dimensional (field, tier) array of tiers.
Variant Tiers(std::initializer_list<VariantList> tiers) {
  // The field count is taken from the first tier, and each tier is read by index up to that count,
  // so all tiers are expected to hold the same number of values.
  const int32_t fields = static_cast<int32_t>(tiers.begin()->size());
  // Fields index the first dimension and tiers the second, both from 0, so each tier becomes one
  // column: Tiers({{10, 5.5}, {50, 5.0}}) gives a 2 by 2 table where At(0, 1) is 50 and At(1, 1)
  // is 5.0.
  SafeArray table(0, fields - 1, 0, static_cast<int32_t>(tiers.size()) - 1);
  int32_t j = 0;
  for (const VariantList& tier : tiers) {
    for (int32_t field = 0; field < fields; ++field) table.At(field, j) = tier[field];
    ++j;
  }
  return Variant(std::move(table));
}

// Each test gets a fresh header with one line of quantity 20 at price 6 and no discount, so the
// line amount starts at 20 × 6 = 120 and every test reads how tiers move it from there.
class ContractLineBreakupTest : public ContractLineTest {
 protected:
  void SetUp() override {
    ContractLineTest::SetUp();
    // When the base fixture skips the test, no header or line is made and header_ and line_ stay
    // 0.
    if (IsSkipped()) return;
    header_ = NewHeader();
    line_ = Create(header_, Values({{"QUANTITY", Variant(20.0)},
                                    {"PRICE", Variant(6.0)},
                                    {"DISCPERC", Variant(0.0)},
                                    {"DISCAMOUNT", Variant(0.0)},
                                    {"LANDEDCOST", Variant(0.0)}}));
  }

  // Sends header, line and a [quantity, price] array to AddPriceBreakup. The type is appended only
  // when one is given, so leaving it out tests the component's own default. A line of 0 means the
  // fixture's line.
  void AddPrice(double quantity, double price, Variant type = Variant::Missing(),
                int32_t line = 0) {
    VariantList args{Variant(header_), Variant(line ? line : line_),
                     Array({Variant(quantity), Variant(price)})};
    if (!type.IsMissing()) args.push_back(type);
    CallByName(lines_, "AddPriceBreakup", std::move(args));
  }
  // Discount tiers carry quantity, percentage and absolute amount in that order; the call is
  // otherwise built like AddPrice.
  void AddDiscount(double quantity, double percent, double amount,
                   Variant type = Variant::Missing(), int32_t line = 0) {
    VariantList args{Variant(header_), Variant(line ? line : line_),
                     Array({Variant(quantity), Variant(percent), Variant(amount)})};
    if (!type.IsMissing()) args.push_back(type);
    CallByName(lines_, "AddDiscountBreakup", std::move(args));
  }
  // Returns the component's result unchanged: a two-slot array when a tier applies, or Empty when
  // the line has no tiers of that kind.
  Variant Evaluate(double quantity, int32_t type, int32_t kind, int32_t line = 0) {
    return CallByName(lines_, "GetContractPriceDiscFromBreakup",
                      {Variant(header_), Variant(line ? line : line_), Variant(quantity),
                       Variant(type), Variant(kind)});
  }
  // Serves the delete and update methods, which all take header, line and one more argument.
  void Call(const char* method, Variant argument) {
    CallByName(lines_, method, {Variant(header_), Variant(line_), std::move(argument)});
  }
  Variant Line(const std::string& column) { return Column(header_, line_, column); }
  // Reads a stored tier price straight from CONTRACTPRICE by line and quantity, not through the
  // component, so updates can be checked in the table itself.
  double TierPrice(double quantity) {
    return QueryValue("SELECT PRICE FROM CONTRACTPRICE WHERE CONTRACTLINEID = " +
                      std::to_string(line_) + " AND QUANTITY = " + std::to_string(quantity))
        .ToDouble();
  }

  int32_t header_ = 0;
  int32_t line_ = 0;
};

// Three price tiers: 10 at 5.00, 50 at 4.50 and 100 at 4.00.
TEST_F(ContractLineBreakupTest, TierThatAppliesToAQuantity) {
  AddPrice(10, 5.00);
  AddPrice(50, 4.50);
  AddPrice(100, 4.00);
  struct Case {
    int32_t type;
    double quantity;
    double price;
  };
  // Minimum takes the highest tier not above the quantity: 60 gives the tier of 50, so 4.50. UPTO
  // takes the lowest tier at or above it: 60 gives the tier of 100, so 4.00. At 5, below every
  // tier, both give the first tier's 5.00. At 500, above every tier, both give the last tier's
  // 4.00.
  const Case cases[] = {
      {kMinimum, 60, 4.50}, {kMinimum, 50, 4.50}, {kMinimum, 5, 5.00}, {kMinimum, 500, 4.00},
      {kUpto, 60, 4.00},    {kUpto, 50, 4.50},    {kUpto, 5, 5.00},    {kUpto, 500, 4.00},
  };
  for (const Case& c : cases) {
    Variant tier = Evaluate(c.quantity, c.type, kPrice);
    // Even a price comes back as a two-element array based at 0.
    ASSERT_TRUE(tier.IsArray());
    EXPECT_EQ(tier.AsArray().LBound(), 0);
    EXPECT_EQ(tier.AsArray().UBound(), 1);
    EXPECT_DOUBLE_EQ(tier.AsArray().At(0).ToDouble(), c.price)
        << (c.type == kUpto ? "UPTO " : "Minimum ") << c.quantity;
    EXPECT_TRUE(tier.AsArray().At(1).IsEmpty());  // a price has no second value
  }
}

TEST_F(ContractLineBreakupTest, EvaluationReadsThroughTheCallersTransaction) {
  // The component is fetched and called inside the open scope, and its evaluation finds the tier
  // that scope has not yet committed.
  TransactionScope scope;
  ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
  CallByName(lines, "AddPriceBreakup",
             {Variant(header_), Variant(line_), Array({Variant(10.0), Variant(5.0)})});
  const Variant tier = CallByName(
      lines, "GetContractPriceDiscFromBreakup",
      {Variant(header_), Variant(line_), Variant(20.0), Variant(kMinimum), Variant(kPrice)});
  ASSERT_TRUE(tier.IsArray());  // the tier not yet committed
  EXPECT_DOUBLE_EQ(tier.AsArray().At(0).ToDouble(), 5);
  // After the rollback the tier is gone, so the fixture's evaluation outside the transaction finds
  // no price tier and returns Empty.
  scope.Rollback();
  EXPECT_TRUE(Evaluate(20, kMinimum, kPrice).IsEmpty());
}

TEST_F(ContractLineBreakupTest, DiscountEvaluationAndLinesWithoutTiers) {
  // A line with no tiers of either kind evaluates to Empty rather than failing.
  EXPECT_TRUE(Evaluate(10, kMinimum, kPrice).IsEmpty());
  EXPECT_TRUE(Evaluate(10, kMinimum, kDiscount).IsEmpty());
  // Discount tiers are 10 at 2% and 100 at 5% plus 7.5. Quantity 150 under Minimum takes the tier
  // of 100, giving [5, 7.5].
  AddDiscount(10, 2, 0);
  AddDiscount(100, 5, 7.5);
  Variant tier = Evaluate(150, kMinimum, kDiscount);
  ASSERT_TRUE(tier.IsArray());
  EXPECT_DOUBLE_EQ(tier.AsArray().At(0).ToDouble(), 5);
  EXPECT_DOUBLE_EQ(tier.AsArray().At(1).ToDouble(), 7.5);
  // Discount tiers do not count as price tiers, so the price evaluation is still Empty.
  EXPECT_TRUE(Evaluate(150, kMinimum, kPrice).IsEmpty());  // no price tiers
  // A type stored as NULL reads as Minimum.
  tier = CallByName(
      lines_, "GetContractPriceDiscFromBreakup",
      {Variant(header_), Variant(line_), Variant(20.0), Variant::Null(), Variant(kDiscount)});
  // With a NULL type, quantity 20 gets the tier of 10 (2%), as Minimum does; UPTO would give the
  // tier of 100 (5%).
  EXPECT_DOUBLE_EQ(tier.AsArray().At(0).ToDouble(), 2);
}

// The first price tier, given as Minimum, records type 1, sets the price flag and leaves the
// discount flag at 0.
TEST_F(ContractLineBreakupTest, FirstTierSetsTheLinesFlagTypeAndPrice) {
  AddPrice(10, 5, Variant(kMinimum));
  EXPECT_EQ(Line("BREAKUPTYPE").ToLong(), 1);
  EXPECT_EQ(Line("INCLPRICEBKP").ToLong(), 1);
  EXPECT_EQ(Line("INCLDISCBKP").ToLong(), 0);
  // Quantity 20 is at least 10, so the price becomes 5 and the amount 20 × 5 = 100.
  EXPECT_DOUBLE_EQ(Line("PRICE").ToDouble(), 5);
  EXPECT_DOUBLE_EQ(Line("LINEAMOUNT").ToDouble(), 100);
  // A tier that does not apply to the line's quantity leaves the price.
  AddPrice(50, 4);
  // Under Minimum the tier of 50 lies above quantity 20, so the tier of 10 still applies and the
  // price stays 5.
  EXPECT_DOUBLE_EQ(Line("PRICE").ToDouble(), 5);
  // A tier at exactly 20 becomes the one that applies: price 4.5 and amount 20 × 4.5 = 90.
  AddPrice(20, 4.5);
  EXPECT_DOUBLE_EQ(Line("PRICE").ToDouble(), 4.5);
  EXPECT_DOUBLE_EQ(Line("LINEAMOUNT").ToDouble(), 90);
}

TEST_F(ContractLineBreakupTest, TypeIsTakenOnlyFromTheFirstTierOfEitherKind) {
  // With no type given, the line is recorded as Minimum.
  AddPrice(10, 5);  // left out: Minimum
  EXPECT_EQ(Line("BREAKUPTYPE").ToLong(), kMinimum);

  // A second line with the same start: quantity 20 at 6, amount 120.
  const int32_t other = Create(header_, Values({{"QUANTITY", Variant(20.0)},
                                                {"PRICE", Variant(6.0)},
                                                {"DISCPERC", Variant(0.0)},
                                                {"DISCAMOUNT", Variant(0.0)},
                                                {"LANDEDCOST", Variant(0.0)}}));
  // This line's first tier is a UPTO discount. Its only tier, 10, lies below 20, so the last tier
  // applies: 120 less 12 = 108.
  AddDiscount(10, 10, 0, Variant(kUpto), other);
  EXPECT_EQ(Column(header_, other, "BREAKUPTYPE").ToLong(), kUpto);
  EXPECT_DOUBLE_EQ(Column(header_, other, "LINEAMOUNT").ToDouble(), 108);  // 120 less 10%
  // The price tier is given as Minimum, but the line keeps the UPTO type set by the discount tier.
  // Under UPTO the tier of 30 covers quantity 20, so price 5, and 20 × 5 = 100 less 10% = 90.
  AddPrice(30, 5, Variant(kMinimum), other);  // the discount tiers' type stays
  EXPECT_EQ(Column(header_, other, "BREAKUPTYPE").ToLong(), kUpto);
  EXPECT_EQ(Column(header_, other, "INCLPRICEBKP").ToLong(), 1);
  EXPECT_DOUBLE_EQ(Column(header_, other, "PRICE").ToDouble(), 5);  // UPTO: 30 covers 20
  EXPECT_DOUBLE_EQ(Column(header_, other, "LINEAMOUNT").ToDouble(), 90);
}

TEST_F(ContractLineBreakupTest, AddFailuresWriteNothing) {
  AddPrice(10, 5);
  AddDiscount(10, 1, 0);
  struct Case {
    const char* name;
    std::function<void()> call;
    int32_t number;
  };
  const Case cases[] = {
      {"no such line", [&] { AddPrice(10, 5, Variant::Missing(), line_ + 1); }, kLineDoesNotExist},
      {"price quantity taken", [&] { AddPrice(10, 9); }, kPriceTierDefined},
      {"discount quantity taken", [&] { AddDiscount(10, 9, 0); }, kDiscountTierDefined},
      {"no such line for a discount", [&] { AddDiscount(5, 1, 0, Variant::Missing(), 99); },
       kLineDoesNotExist},
  };
  // Each call is expected to fail with its listed error number.
  for (const Case& c : cases) EXPECT_EQ(NumberOf(c.call), c.number) << c.name;
  EXPECT_EQ(CountRows("CONTRACTPRICE"), 1);
  EXPECT_EQ(CountRows("CONTRACTDISCOUNT"), 1);
  // The refused repeat at 10 with price 9 left the stored price at 5.
  EXPECT_DOUBLE_EQ(TierPrice(10), 5);
  // Details that are no array: nothing to add.
  CallByName(lines_, "AddPriceBreakup", {Variant(header_), Variant(line_), Variant()});
  // Details that are not an array are taken without error and add no row.
  EXPECT_EQ(CountRows("CONTRACTPRICE"), 1);
}

TEST_F(ContractLineBreakupTest, FailedAddDoomsTheCallersTransaction) {
  {
    // In this block a refused add inside the transaction makes the whole transaction fail to
    // commit, so even the earlier tier is undone.
    TransactionScope scope;
    ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
    CallByName(lines, "AddPriceBreakup",
               {Variant(header_), Variant(line_), Array({Variant(10.0), Variant(5.0)})});
    EXPECT_THROW(
        CallByName(lines, "AddPriceBreakup",
                   {Variant(header_), Variant(line_), Array({Variant(10.0), Variant(4.0)})}),
        Failure);
    // The commit itself fails, and leaving the block ends the scope with nothing written.
    EXPECT_THROW(scope.Commit(), Failure);
  }
  EXPECT_EQ(CountRows("CONTRACTPRICE"), 0);
  // The line's price flag was undone along with the tier.
  EXPECT_EQ(Line("INCLPRICEBKP").ToLong(), 0);
  // A failing change of tiers casts no vote: the caller's transaction may
  // still commit what went before.
  {
    // In this block the failing update names quantity 99, which is no tier, and raises. The scope
    // can still commit the tier added before it.
    TransactionScope scope;
    ObjectPtr lines = GetComponent("TalvoContractMTS.ContractLine");
    CallByName(lines, "AddPriceBreakup",
               {Variant(header_), Variant(line_), Array({Variant(10.0), Variant(5.0)})});
    EXPECT_THROW(
        CallByName(lines, "UpdatePriceBreakUps",
                   {Variant(header_), Variant(line_), Tiers({{Variant(99.0), Variant(1.0)}})}),
        Failure);
    scope.Commit();
  }
  // Only the tier added before the failed update is stored.
  EXPECT_EQ(CountRows("CONTRACTPRICE"), 1);
}

// Deleting the only price tier clears the price flag and, with no discount tiers left, sets the
// type to NULL; the price and amount are not recalculated.
TEST_F(ContractLineBreakupTest, DeletingTheLastPriceTier) {
  AddPrice(10, 5);
  Call("DeletePriceBreakups", Array({Variant(10.0)}));
  EXPECT_EQ(CountRows("CONTRACTPRICE"), 0);
  EXPECT_EQ(Line("INCLPRICEBKP").ToLong(), 0);
  EXPECT_TRUE(Line("BREAKUPTYPE").IsNull());
  EXPECT_DOUBLE_EQ(Line("PRICE").ToDouble(), 5);  // kept as it was
  EXPECT_DOUBLE_EQ(Line("LINEAMOUNT").ToDouble(), 100);

  // With discount tiers left the type stays.
  AddDiscount(10, 10, 0, Variant(kUpto));
  // The discount tier set the type to UPTO, and deleting the later price tier leaves that type and
  // the discount flag in place.
  AddPrice(10, 5);
  Call("DeletePriceBreakups", Array({Variant(10.0)}));
  EXPECT_EQ(Line("BREAKUPTYPE").ToLong(), kUpto);
  EXPECT_EQ(Line("INCLDISCBKP").ToLong(), 1);
}

TEST_F(ContractLineBreakupTest, DeletingTiersMovesTheLineToTheNextTier) {
  // Tiers are 10 at 5 and 15 at 4.5; quantity 20 under Minimum takes the tier of 15.
  AddPrice(10, 5);
  AddPrice(15, 4.5);
  EXPECT_DOUBLE_EQ(Line("PRICE").ToDouble(), 4.5);
  // Quantities that are no tier are ignored while one of them is.
  Call("DeletePriceBreakups", Array({Variant(15.0), Variant(77.0)}));
  // Quantity 77 is skipped because 15 exists. With 15 removed the tier of 10 applies again: price
  // 5, amount 100.
  EXPECT_DOUBLE_EQ(Line("PRICE").ToDouble(), 5);
  EXPECT_DOUBLE_EQ(Line("LINEAMOUNT").ToDouble(), 100);

  // Same percentage, another amount: the amount and the line amount follow.
  AddDiscount(10, 5, 2);
  // Tiers are 10 at 5% plus 2 and 20 at 5% plus 8. Quantity 20 takes the tier of 20, whose amount
  // replaces the percentage: 100 less 8 = 92.
  AddDiscount(20, 5, 8);
  EXPECT_DOUBLE_EQ(Line("DISCAMOUNT").ToDouble(), 8);
  EXPECT_DOUBLE_EQ(Line("LINEAMOUNT").ToDouble(), 92);
  // With the tier of 20 gone, the tier of 10 applies: amount 2, so 100 less 2 = 98.
  Call("DeleteDiscountBreakups", Array({Variant(20.0)}));
  EXPECT_DOUBLE_EQ(Line("DISCPERC").ToDouble(), 5);
  EXPECT_DOUBLE_EQ(Line("DISCAMOUNT").ToDouble(), 2);
  EXPECT_DOUBLE_EQ(Line("LINEAMOUNT").ToDouble(), 98);
  Call("DeleteDiscountBreakups", Array({Variant("10")}));  // a number given as text
  // With the last discount tier gone the flag clears, and the type stays Minimum from the price
  // tiers.
  EXPECT_EQ(Line("INCLDISCBKP").ToLong(), 0);
  EXPECT_EQ(Line("BREAKUPTYPE").ToLong(), kMinimum);  // price tiers remain
}

TEST_F(ContractLineBreakupTest, DeleteEdgeCases) {
  // Each delete below must leave both of these tiers in place.
  AddPrice(10, 5);
  AddDiscount(10, 1, 0);
  // An Empty argument deletes nothing and raises nothing.
  Call("DeletePriceBreakups", Variant());  // Empty: nothing
  EXPECT_EQ(CountRows("CONTRACTPRICE"), 1);
  // An array without quantities is a lost list, not "nothing": refused.
  EXPECT_EQ(NumberOf([&] { Call("DeletePriceBreakups", Variant(SafeArray())); }),
            db::kDatabaseStatementError);
  // When no quantity in the list is a tier, the delete is refused with that kind's missing-tier
  // error. A mixed list, as in the previous test, is accepted.
  EXPECT_EQ(NumberOf([&] { Call("DeletePriceBreakups", Array({Variant(11.0)})); }),
            kPriceTierMissing);
  EXPECT_EQ(NumberOf([&] { Call("DeleteDiscountBreakups", Array({Variant(11.0)})); }),
            kDiscountTierMissing);
  // Quantities are numbers: text that is none never reaches the SQL.
  EXPECT_EQ(NumberOf([&] { Call("DeletePriceBreakups", Array({Variant("10) OR (1=1")})); }),
            err::kTypeMismatch);
  // None of the refused deletes removed a row.
  EXPECT_EQ(CountRows("CONTRACTPRICE"), 1);
  EXPECT_EQ(CountRows("CONTRACTDISCOUNT"), 1);
}

TEST_F(ContractLineBreakupTest, UpdateMatchesEachTierByItsQuantity) {
  // An update matches each column's quantity to a stored tier and replaces that tier's price.
  AddPrice(10, 5);
  AddPrice(50, 4.5);
  AddPrice(100, 4);
  // Ascending columns, as the detail query hands them out.
  Call("UpdatePriceBreakUps", Tiers({{Variant(10.0), Variant(5.5)},
                                     {Variant(50.0), Variant(5.0)},
                                     {Variant(100.0), Variant(4.5)}}));
  EXPECT_DOUBLE_EQ(TierPrice(10), 5.5);
  EXPECT_DOUBLE_EQ(TierPrice(50), 5.0);
  EXPECT_DOUBLE_EQ(TierPrice(100), 4.5);
  EXPECT_DOUBLE_EQ(Line("PRICE").ToDouble(), 5.5);  // quantity 20: the tier of 10
  // 20 × 5.5 = 110.
  EXPECT_DOUBLE_EQ(Line("LINEAMOUNT").ToDouble(), 110);

  // Columns in another order, and a quantity that is no tier among them.
  Call("UpdatePriceBreakUps", Tiers({{Variant(100.0), Variant(3.0)},
                                     {Variant(20.0), Variant(9.0)},
                                     {Variant(10.0), Variant(6.0)}}));
  // Quantity 20 is no tier, so it is skipped and no row is added, while 10 and 100 are matched.
  // Tier 50, left out of the update, keeps 5.0.
  EXPECT_DOUBLE_EQ(TierPrice(10), 6.0);
  EXPECT_DOUBLE_EQ(TierPrice(50), 5.0);
  EXPECT_DOUBLE_EQ(TierPrice(100), 3.0);
  EXPECT_EQ(CountRows("CONTRACTPRICE"), 3);
  // Quantity 20 still takes the tier of 10, now 6, so 20 × 6 = 120.
  EXPECT_DOUBLE_EQ(Line("PRICE").ToDouble(), 6);
  EXPECT_DOUBLE_EQ(Line("LINEAMOUNT").ToDouble(), 120);
}

TEST_F(ContractLineBreakupTest, UpdateDiscountTiers) {
  AddDiscount(10, 1, 0);
  AddDiscount(30, 2, 0);
  // Discount updates give columns of [quantity, percentage, amount].
  Call("UpdateDiscountBreakUps", Tiers({{Variant(10.0), Variant(0.0), Variant(12.0)},
                                        {Variant(30.0), Variant(3.0), Variant(0.0)}}));
  // The tier of 10 is now 0% plus 12, which applies to quantity 20: 120 less 12 = 108.
  EXPECT_DOUBLE_EQ(Line("DISCPERC").ToDouble(), 0);
  EXPECT_DOUBLE_EQ(Line("DISCAMOUNT").ToDouble(), 12);
  EXPECT_DOUBLE_EQ(Line("LINEAMOUNT").ToDouble(), 108);
  EXPECT_DOUBLE_EQ(
      QueryValue("SELECT DISCPERC FROM CONTRACTDISCOUNT WHERE QUANTITY = 30").ToDouble(), 3);
  // The only quantity given, 5, is no discount tier, so the update is refused.
  EXPECT_EQ(NumberOf([&] {
              Call("UpdateDiscountBreakUps", Tiers({{Variant(5.0), Variant(1.0), Variant(0.0)}}));
            }),
            kDiscountTierMissing);
  // This line has no price tiers, so updating the tier of 10 is refused.
  EXPECT_EQ(NumberOf([&] {
              Call("UpdatePriceBreakUps", Tiers({{Variant(10.0), Variant(1.0)}}));
            }),
            kPriceTierMissing);
}

TEST_F(ContractLineBreakupTest, QuantityChangeOfTheLineFollowsItsTiers) {
  AddPrice(10, 5);
  AddPrice(50, 4.5);
  AddPrice(100, 4);
  AddDiscount(60, 10, 0);
  // At quantity 60 the price tier of 50 (4.5) and the discount tier of 60 (10%) apply: 60 × 4.5 =
  // 270, less 27 = 243.
  Update(header_, Values({{"QUANTITY", Variant(60.0)}}), Variant(line_));
  EXPECT_DOUBLE_EQ(Line("PRICE").ToDouble(), 4.5);
  EXPECT_DOUBLE_EQ(Line("DISCPERC").ToDouble(), 10);
  EXPECT_DOUBLE_EQ(Line("LINEAMOUNT").ToDouble(), 243);  // 270 less 10%
  // At quantity 100 the price tier of 100 applies and the 10% still holds: 400 less 40 = 360.
  Update(header_, Values({{"QUANTITY", Variant(100.0)}}), Variant(line_));
  EXPECT_DOUBLE_EQ(Line("PRICE").ToDouble(), 4);
  EXPECT_DOUBLE_EQ(Line("LINEAMOUNT").ToDouble(), 360);
}

TEST_F(ContractLineBreakupTest, CopyingTiersToOtherLines) {
  AddPrice(10, 5);
  AddPrice(50, 4.5);
  AddDiscount(10, 3, 0);
  // The second line has quantity 1 and one price tier: 1 at 7.
  const int32_t second = Create(header_, Values({{"QUANTITY", Variant(1.0)}}));
  AddPrice(1, 7, Variant::Missing(), second);
  const int32_t target = NewHeader();
  for (int32_t line : {1, 2, 3}) InsertLine(target, line);

  ObjectPtr component = GetComponent("TalvoContractMTS.ContractLine");
  // The copy methods are called on the class itself, with a connection the caller opens and
  // closes.
  auto& lines = dynamic_cast<contract_mts::ContractLine&>(*component);
  // Row 0 of the map holds the source line and row 1 the target line, one mapping per column: the
  // fixture's line goes to 3, the second line to 1, and the second line again to 0.
  SafeArray map(0, 1, 0, 2);
  map.At(0, 0) = Variant(line_);
  map.At(1, 0) = Variant(int32_t{3});
  map.At(0, 1) = Variant(second);
  map.At(1, 1) = Variant(int32_t{1});
  map.At(0, 2) = Variant(second);
  map.At(1, 2) = Variant(int32_t{0});  // not copied: skipped
  db::ConnectionPtr connection = GetTalvoConnection();
  lines.CopyPriceBreakups(header_, target, Variant(map), connection);
  lines.CopyDiscountBreakups(header_, target, Variant(map), connection);
  CloseConnection(connection);

  auto tiers = [&](const char* table, int32_t line) {
    return CountRows(table, "CONTRACTHEADERID = " + std::to_string(target) +
                                " AND CONTRACTLINEID = " + std::to_string(line));
  };
  EXPECT_EQ(tiers("CONTRACTPRICE", 3), 2);
  EXPECT_EQ(tiers("CONTRACTPRICE", 1), 1);
  EXPECT_EQ(tiers("CONTRACTPRICE", 0), 0);
  EXPECT_EQ(tiers("CONTRACTDISCOUNT", 3), 1);
  EXPECT_DOUBLE_EQ(QueryValue("SELECT PRICE FROM CONTRACTPRICE WHERE CONTRACTHEADERID = " +
                              std::to_string(target) + " AND CONTRACTLINEID = 3 AND QUANTITY = 50")
                       .ToDouble(),
                   4.5);
  // The lines' flags are the copier's business.
  EXPECT_EQ(Column(target, 3, "INCLPRICEBKP").ToLong(), 0);
}

}  // namespace
}  // namespace talvo::testing
