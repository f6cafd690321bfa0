// GetEffectivePrice over quantity tiers: the breakup quantity, price and
// discount tiers, flagged lines without tiers, a failing evaluation.
#include "tests/support/effective_price_fixture.h"

namespace talvo {
namespace {

using testing::Day;
using testing::EffectivePriceTest;
using testing::EffectivePriceTierTest;
using testing::kAsked;
using testing::LineSpec;

// invoiced on a cumulative line (PRICEDISCELIGIBILITY 1).
TEST_F(EffectivePriceTierTest, PriceFromTheTierOfTheBreakupQuantity) {
  struct Case {
    const char* name;
    int32_t breakup_type;
    Variant eligibility;
    Variant called;
    Variant invoiced;
    double asked;
    double price;
  } cases[] = {
      {"cumulative: 10 + 40 called", 1, Variant(1), Variant(40.0), Variant::Null(), 10, 4.5},
      {"non-cumulative: 10", 1, Variant(2), Variant(40.0), Variant::Null(), 10, 5.0},
      {"eligibility NULL: 10", 1, Variant::Null(), Variant(40.0), Variant::Null(), 10, 5.0},
      {"cumulative: 10 + 40 + 60 invoiced", 1, Variant(1), Variant(40.0), Variant(60.0), 10, 4.0},
      {"cumulative, nothing called: 5", 1, Variant(1), Variant::Null(), Variant::Null(), 5, 5.0},
      {"UPTO, cumulative: 20 + 40", 2, Variant(1), Variant(40.0), Variant::Null(), 20, 4.0},
      {"UPTO, non-cumulative: 20", 2, Variant(2), Variant(40.0), Variant::Null(), 20, 4.5},
  };
  // The header and its price tiers are set up once and only the line is replaced per case, so
  // every case reads the same tiers.
  Header(1, 7);
  PriceTiers(1, 1);
  for (const Case& c : cases) {
    // Removes the previous case's line so that each lookup finds only the line of the current
    // case.
    Execute("DELETE FROM CONTRACTLINE");
    Line({.header = 1,
          .line = 1,
          .product = Variant(100),
          .price_tiers = 1,
          .breakup_type = Variant(c.breakup_type),
          .eligibility = c.eligibility,
          .called = c.called,
          .invoiced = c.invoiced});
    DictionaryPtr result = Price({.quantity = c.asked});
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->Item(Variant("PRICE")).ToDouble(), c.price) << c.name;
    // The discount stays the line's own.
    EXPECT_EQ(result->Item(Variant("DISCOUNTPERCENTAGE")).ToDouble(), 1.5) << c.name;
    EXPECT_EQ(result->Item(Variant("DISCOUNTAMOUNT")).ToDouble(), 0.25) << c.name;

    // The same line also goes through the batch entry point, and the product's element 2 must hold
    // the same tier price as the single lookup.
    auto details = Dictionary::Create();
    details->Add(Variant(100), Details(7, "STEEL"));
    DictionaryPtr products = Products(details, "NORTH", c.asked);
    EXPECT_EQ(products->Item(Variant(100)).AsArray().At(2).ToDouble(), c.price) << c.name;
  }
}

// The line has discount tiers but no price tiers. The price therefore stays the line's own 10.0,
// while the percentage and amount come from the discount tier of 10 + 40 called = 50.
TEST_F(EffectivePriceTierTest, DiscountFromItsTiersPriceFromTheLine) {
  Header(1, 7);
  Line({.header = 1,
        .line = 1,
        .product = Variant(100),
        .discount_tiers = 1,
        .breakup_type = Variant(1),
        .eligibility = Variant(1),
        .called = Variant(40.0)});
  DiscountTiers(1, 1);
  DictionaryPtr result = Price({.quantity = 10});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Item(Variant("PRICE")).ToDouble(), 10.0);
  EXPECT_EQ(result->Item(Variant("DISCOUNTPERCENTAGE")).ToDouble(), 2.0);
  EXPECT_EQ(result->Item(Variant("DISCOUNTAMOUNT")).ToDouble(), 1.0);

  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "STEEL"));
  // The Variant is held in a named variable so that the `values` reference below keeps pointing
  // into a live array.
  const Variant values_of = Products(details, "NORTH", 15)->Item(Variant(100));
  const SafeArray& values = values_of.AsArray();
  EXPECT_EQ(values.At(2).ToDouble(), 10.0);
  EXPECT_EQ(values.At(3).ToDouble(), 2.0);  // 15 + 40; 15 alone would be 1%
  EXPECT_EQ(values.At(4).ToDouble(), 1.0);
}

// A line flagged for breakups whose tiers are all gone keeps its own price
// and discount instead of failing the lookup, or a whole batch.
TEST_F(EffectivePriceTierTest, FlaggedLineWithoutTiersKeepsItsOwnValues) {
  Header(1, 7);
  Line({.header = 1,
        .line = 1,
        .product = Variant(100),
        .price = Variant(12.0),
        .price_tiers = 1,
        .discount_tiers = 1,
        .breakup_type = Variant(1)});
  Line({.header = 1,
        .line = 2,
        .product = Variant(200),
        .price_tiers = 1,
        .breakup_type = Variant(2)});
  PriceTiers(1, 2);
  DictionaryPtr result = Price({});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Item(Variant("PRICE")).ToDouble(), 12.0);
  EXPECT_EQ(result->Item(Variant("DISCOUNTPERCENTAGE")).ToDouble(), 1.5);
  EXPECT_EQ(result->Item(Variant("DISCOUNTAMOUNT")).ToDouble(), 0.25);

  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "STEEL"));
  details->Add(Variant(200), Details(7, "STEEL"));
  DictionaryPtr products = Products(details, "NORTH", 10);
  // Both products must come back: the line without tiers must not drop out of the batch or fail
  // it.
  ASSERT_EQ(products->Count(), 2);
  EXPECT_EQ(products->Item(Variant(100)).AsArray().At(2).ToDouble(), 12.0);
  EXPECT_EQ(products->Item(Variant(100)).AsArray().At(3).ToDouble(), 1.5);
  EXPECT_EQ(products->Item(Variant(200)).AsArray().At(2).ToDouble(), 5.0);
}

// The lookups choose the applicable tier inside their own statement; the
// line component walks the tiers one by one.  Both must agree for every
// breakup type, eligibility and quantity, at, between and beyond the tiers,
// with quantities that are not exact in binary (0.1 + 0.2 is above 0.3).
TEST_F(EffectivePriceTierTest, LookupsAgreeWithTheLineComponentsWalk) {
  Header(1, 7);
  // The price tiers are at quantities 0.3, 10, 50 and 100, with prices 9, 5, 4.5 and 4.
  for (auto [quantity, price] : {std::pair{0.3, 9.0}, {10.0, 5.0}, {50.0, 4.5}, {100.0, 4.0}}) {
    Insert("CONTRACTPRICE", {{"CONTRACTHEADERID", Variant(1)},
                             {"CONTRACTLINEID", Variant(1)},
                             {"QUANTITY", Variant(quantity)},
                             {"PRICE", Variant(price)}});
  }
  // The discount amount is half of the percentage, so the two columns can be told apart; for
  // example, tier 10 gives 1.0 and 0.5.
  for (auto [quantity, percentage] : {std::pair{0.3, 0.5}, {10.0, 1.0}, {50.0, 2.0}}) {
    Insert("CONTRACTDISCOUNT", {{"CONTRACTHEADERID", Variant(1)},
                                {"CONTRACTLINEID", Variant(1)},
                                {"QUANTITY", Variant(quantity)},
                                {"DISCPERC", Variant(percentage)},
                                {"DISCAMOUNT", Variant(percentage / 2)}});
  }
  // The line component's own tier walk serves as the reference that both lookups are compared
  // with.
  ObjectPtr line_component = GetComponent("TalvoContractMTS.ContractLine");
  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "STEEL"));
  // All four pairs of breakup type and eligibility are tried, each on a freshly written line that
  // already has 0.2 called.
  for (int32_t type : {1, 2}) {
    for (bool cumulative : {false, true}) {
      Execute("DELETE FROM CONTRACTLINE");
      Line({.header = 1,
            .line = 1,
            .product = Variant(100),
            .price_tiers = 1,
            .discount_tiers = 1,
            .breakup_type = Variant(type),
            .eligibility = Variant(cumulative ? 1 : 2),
            .called = Variant(0.2)});
      for (double asked :
           {-1.0, 0.0, 0.1, 0.3, 5.0, 9.8, 10.0, 10.5, 49.8, 50.0, 99.99, 100.0, 1000.0}) {
        const std::string name = "type " + std::to_string(type) +
                                 (cumulative ? " cumulative" : "") + " asked " +
                                 std::to_string(asked);
        // A cumulative walk adds the 0.2 already called, as the lookups are expected to. With
        // asked 0.1 this gives 0.1 + 0.2, which lies just above the 0.3 tier, so both sides must
        // make the same choice at that boundary. A non-cumulative walk uses the asked quantity
        // alone.
        const double walked = cumulative ? asked + 0.2 : asked;
        // Kind 1 asks the walk for the price and kind 2 for the discount. The price answer holds
        // the price at element 0; the discount answer holds the percentage at element 0 and the
        // amount at element 1.
        auto walk = [&](int32_t kind) {
          return CallByName(line_component, "GetContractPriceDiscFromBreakup",
                            {Variant(1), Variant(1), Variant(walked), Variant(type), Variant(kind)})
              .AsArray();
        };
        const SafeArray price = walk(1), discount = walk(2);
        DictionaryPtr result = Price({.quantity = asked});
        ASSERT_TRUE(result) << name;
        EXPECT_EQ(result->Item(Variant("PRICE")).ToDouble(), price.At(0).ToDouble()) << name;
        EXPECT_EQ(result->Item(Variant("DISCOUNTPERCENTAGE")).ToDouble(), discount.At(0).ToDouble())
            << name;
        EXPECT_EQ(result->Item(Variant("DISCOUNTAMOUNT")).ToDouble(), discount.At(1).ToDouble())
            << name;
        const Variant products = Products(details, "NORTH", asked)->Item(Variant(100));
        EXPECT_EQ(products.AsArray().At(2).ToDouble(), price.At(0).ToDouble()) << name;
        EXPECT_EQ(products.AsArray().At(3).ToDouble(), discount.At(0).ToDouble()) << name;
        EXPECT_EQ(products.AsArray().At(4).ToDouble(), discount.At(1).ToDouble()) << name;
      }
    }
  }
}

// A tier without a quantity cannot be placed among the others: a line
// flagged for that kind of tier fails the lookup (and the batch) with a
// message naming the line, whichever way its walk would go.
TEST_F(EffectivePriceTierTest, ATierWithoutAQuantityFailsTheLookup) {
  // Each case writes two tiers into one table, one at quantity 5 and one with a NULL quantity.
  // Price tiers are tried with both breakup types and discount tiers with type 1.
  const struct {
    const char* table;
    const char* value_column;
    int32_t breakup_type;
    const char* kind;
  } cases[] = {{"CONTRACTPRICE", "PRICE", 1, "price"},
               {"CONTRACTPRICE", "PRICE", 2, "price"},
               {"CONTRACTDISCOUNT", "DISCPERC", 1, "discount"}};
  Header(1, 7);
  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "STEEL"));
  for (const auto& c : cases) {
    // All three tables are emptied so that no tier row from an earlier case remains.
    Execute("DELETE FROM CONTRACTLINE");
    Execute("DELETE FROM CONTRACTPRICE");
    Execute("DELETE FROM CONTRACTDISCOUNT");
    Line({.header = 1,
          .line = 1,
          .product = Variant(100),
          .price_tiers = 1,
          .discount_tiers = 1,
          .breakup_type = Variant(c.breakup_type)});
    Execute(std::string("INSERT INTO ") + c.table +
            " (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, " + c.value_column +
            ") VALUES (1, 1, 5, 3.0), (1, 1, NULL, 2.0)");
    // Both the single lookup and the batch must fail in the same way.
    for (const char* method : {"GetEffectivePrice", "GetEffectivePriceforPdts"}) {
      const std::string name = std::string(method) + " " + c.table + " " + c.kind;
      try {
        // If either call returns instead of throwing, control reaches ADD_FAILURE and the case
        // fails.
        std::string(method) == "GetEffectivePrice" ? (void)Price({}) : (void)Products(details);
        ADD_FAILURE() << name;
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), err::kInvalidUseOfNull) << name;
        EXPECT_NE(failure.description().find(std::string("TalvoContract.Contract.") + method),
                  std::string::npos)
            << failure.description();
        EXPECT_NE(failure.description().find(std::string("Contract line 1 of contract 1 has a ") +
                                             c.kind + " tier without a quantity"),
                  std::string::npos)
            << failure.description();
      }
    }
  }
}

// --- GetEffectivePriceforPdts -------------------------------------------

}  // namespace
}  // namespace talvo
