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
  Header(1, 7);
  PriceTiers(1, 1);
  for (const Case& c : cases) {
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

    auto details = Dictionary::Create();
    details->Add(Variant(100), Details(7, "STEEL"));
    DictionaryPtr products = Products(details, "NORTH", c.asked);
    EXPECT_EQ(products->Item(Variant(100)).AsArray().At(2).ToDouble(), c.price) << c.name;
  }
}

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
  ASSERT_EQ(products->Count(), 2);
  EXPECT_EQ(products->Item(Variant(100)).AsArray().At(2).ToDouble(), 12.0);
  EXPECT_EQ(products->Item(Variant(100)).AsArray().At(3).ToDouble(), 1.5);
  EXPECT_EQ(products->Item(Variant(200)).AsArray().At(2).ToDouble(), 5.0);
}

TEST_F(EffectivePriceTierTest, AFailingEvaluationFailsTheLookup) {
  Header(1, 7);
  Line({.header = 1,
        .line = 1,
        .product = Variant(100),
        .price_tiers = 1,
        .breakup_type = Variant(1)});
  // A tier without a quantity cannot be compared.
  Execute(
      "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE) "
      "VALUES (1, 1, NULL, 3.0)");
  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "STEEL"));
  for (const char* method : {"GetEffectivePrice", "GetEffectivePriceforPdts"}) {
    try {
      std::string(method) == "GetEffectivePrice" ? (void)Price({}) : (void)Products(details);
      ADD_FAILURE() << method;
    } catch (const Failure& failure) {
      EXPECT_NE(failure.description().find(std::string("TalvoContract.Contract.") + method),
                std::string::npos)
          << failure.description();
      EXPECT_NE(failure.description().find("GetContractPriceDiscFromBreakup"), std::string::npos)
          << failure.description();
    }
  }
}

// --- GetEffectivePriceforPdts -------------------------------------------

}  // namespace
}  // namespace talvo
