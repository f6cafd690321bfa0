// GetEffectivePriceforPdts: the multi-product lookup and its interface
// order, on both engines.
#include "tests/support/effective_price_fixture.h"

namespace talvo {
namespace {

using testing::Day;
using testing::EffectivePriceTest;
using testing::EffectivePriceTierTest;
using testing::kAsked;
using testing::LineSpec;

// Both headers belong to partner 7: header 12 holds a product line and header 9 a commodity line
// for STEEL.
TEST_F(EffectivePriceTest, ProductsLowestHeaderFirstEvenForACommodityLine) {
  Header(12, 7);
  Header(9, 7);
  Line({.header = 12, .line = 1, .product = Variant(100), .commodity = Variant("STEEL")});
  Line({.header = 9, .line = 1, .commodity = Variant("STEEL")});
  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "STEEL"));
  // The multi-product statement orders by header id before precedence, so header 9's commodity
  // line beats header 12's product line.
  EXPECT_EQ(ChosenOf(Products(details), Variant(100)), "9/1");
  // GetEffectivePrice ranks by precedence alone.
  EXPECT_EQ(Chosen({}), "12/1");
}

// Within one header, lines rank as product with office, product alone, commodity with office and
// commodity alone, judged against the default office NORTH.
TEST_F(EffectivePriceTest, ProductsPrecedenceWithinOneHeader) {
  Header(1, 7);
  Line({.header = 1, .line = 1, .commodity = Variant("STEEL"), .office = Variant("NORTH")});
  Line({.header = 1, .line = 2, .product = Variant(100)});
  Line({.header = 1, .line = 3, .product = Variant(100), .office = Variant("NORTH")});
  Line({.header = 1, .line = 4, .commodity = Variant("WOOD")});
  Line({.header = 1, .line = 5, .commodity = Variant("WOOD"), .office = Variant("NORTH")});
  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "STEEL"));
  details->Add(Variant(200), Details(7, "WOOD"));
  details->Add(Variant(300), Details(7, "GLASS"));
  DictionaryPtr result = Products(details);
  EXPECT_EQ(ChosenOf(result, Variant(100)), "1/3");
  EXPECT_EQ(ChosenOf(result, Variant(200)), "1/5");
  // GLASS has no line, and a product without a candidate gets no key at all, hence a count of two.
  EXPECT_EQ(ChosenOf(result, Variant(300)), "none");
  EXPECT_EQ(result->Count(), 2);
  EXPECT_EQ(ChosenOf(Products(details, "SOUTH"), Variant(100)), "1/2");
  EXPECT_EQ(ChosenOf(Products(details, "SOUTH"), Variant(200)), "1/4");
}

// Result keys keep the input keys' type and order, and each value is an eight-element array
// indexed from 0.
TEST_F(EffectivePriceTest, ProductsEightValuesUnderTheInputKeysInInputOrder) {
  Header(1, 7, "USD");
  Line({.header = 1,
        .line = 2,
        .product = Variant(300),
        .price = Variant(4.0),
        .discount_percentage = Variant(2.0),
        .discount_amount = Variant::Null()});
  Line({.header = 1, .line = 3, .product = Variant(100)});
  auto details = Dictionary::Create();
  details->Add(Variant(300), Details(7, "STEEL"));
  details->Add(Variant("100"), Details(7, "STEEL"));  // a key in text stays text
  // Product 200 has no line and STEEL has no commodity line, so 200 is left out.
  details->Add(Variant(200), Details(7, "STEEL"));
  DictionaryPtr result = Products(details);
  ASSERT_EQ(result->Count(), 2);
  EXPECT_EQ(result->Keys().At(0).type(), VarType::Long);
  EXPECT_EQ(result->Keys().At(0).ToLong(), 300);
  EXPECT_EQ(result->Keys().At(1).type(), VarType::String);
  const SafeArray& values = result->Item(Variant(300)).AsArray();
  ASSERT_EQ(values.LBound(), 0);
  ASSERT_EQ(values.UBound(), 7);
  // The positions hold header, line, price, discount percentage, discount amount, currency, tax
  // percentage and freight, as the last lookup test of this file maps them.
  EXPECT_EQ(values.At(0).ToLong(), 1);
  EXPECT_EQ(values.At(1).ToLong(), 2);
  EXPECT_EQ(values.At(2).ToDouble(), 4.0);
  EXPECT_EQ(values.At(3).ToDouble(), 2.0);
  EXPECT_TRUE(values.At(4).IsNull());
  EXPECT_EQ(values.At(5).ToString(), "USD");
  // The 19.0 tax and 2.5 freight are the fixture's defaults.
  EXPECT_EQ(values.At(6).ToDouble(), 19.0);
  EXPECT_EQ(values.At(7).ToDouble(), 2.5);
}

// An inactive line and a line starting the day after the asked date leave product 100 with no
// candidate; the answer is an empty dictionary, not a null pointer.
TEST_F(EffectivePriceTest, ProductsWithoutAnyCandidateGiveAnEmptyDictionary) {
  Header(1, 7);
  Line({.header = 1, .line = 1, .product = Variant(100), .status = 20});
  Line({.header = 1, .line = 2, .product = Variant(100), .effective = Variant(Day(3, 16))});
  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "STEEL"));
  DictionaryPtr result = Products(details);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Count(), 0);
}

// An expiry on the asked date and a start on it both qualify, while an expiry the day before does
// not.
TEST_F(EffectivePriceTest, ProductsValidityWindowAsForOneProduct) {
  Header(1, 7);
  Line({.header = 1, .line = 1, .product = Variant(100), .expiry = Variant(kAsked)});
  Line({.header = 1, .line = 2, .product = Variant(200), .expiry = Variant(Day(3, 14))});
  Line({.header = 1, .line = 3, .product = Variant(300), .effective = Variant(kAsked)});
  auto details = Dictionary::Create();
  // Commodity X has no lines, so only product lines can answer.
  for (int32_t product : {100, 200, 300}) details->Add(Variant(product), Details(7, "X"));
  DictionaryPtr result = Products(details);
  EXPECT_EQ(ChosenOf(result, Variant(100)), "1/1");
  EXPECT_EQ(ChosenOf(result, Variant(200)), "none");
  EXPECT_EQ(ChosenOf(result, Variant(300)), "1/3");
}

// Every refusal, whether the database or the input check raises it, must name
// GetEffectivePriceforPdts.
TEST_F(EffectivePriceTest, ProductsRefuseBadInput) {
  struct Case {
    const char* name;
    DictionaryPtr details;
  };
  // Builds a request for product 100 whose details are the given value.
  auto of = [](Variant value) {
    auto details = Dictionary::Create();
    details->Add(Variant(100), std::move(value));
    return details;
  };
  // A details value must be an array of partner, commodity and unit with a numeric partner, and an
  // empty request leaves the statement without a condition.
  const Case cases[] = {
      {"no products: the database refuses the empty condition", Dictionary::Create()},
      {"a value that is no array", of(Variant("7,STEEL,EA"))},
      {"an array of two elements", of(Variant(SafeArray::FromList({Variant(7), Variant("S")})))},
      {"a partner that is no number",
       of(Variant(SafeArray::FromList({Variant("seven"), Variant("STEEL"), Variant("EA")})))},
  };
  for (const Case& c : cases) {
    try {
      Products(c.details);
      // ADD_FAILURE rather than FAIL lets the remaining cases run.
      ADD_FAILURE() << c.name;
    } catch (const Failure& failure) {
      EXPECT_NE(failure.description().find("TalvoContract.Contract.GetEffectivePriceforPdts"),
                std::string::npos)
          << c.name;
    }
  }
}

// The row restriction compares values; a code holding quotes selects
// exactly its own rows.
TEST_F(EffectivePriceTest, ProductsCodesWithQuotesMatchOnlyThemselves) {
  Header(1, 7);
  Line({.header = 1, .line = 1, .commodity = Variant("O'BRIEN"), .office = Variant("N'TH")});
  Line({.header = 1, .line = 2, .commodity = Variant("PLAIN")});
  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "O'BRIEN"));
  details->Add(Variant(200), Details(7, "x' OR COMMCODE = 'PLAIN"));
  DictionaryPtr result = Products(details, "N'TH");
  EXPECT_EQ(ChosenOf(result, Variant(100)), "1/1");
  EXPECT_EQ(ChosenOf(result, Variant(200)), "none");
  // This office would widen the office test to every other office if it became SQL; instead it
  // finds no line.
  EXPECT_EQ(ChosenOf(Products(details, "x' OR ADMINOFFICE <> '"), Variant(100)), "none");
}

// A row fetched for one product is never handed to another product of
// another partner or unit that shares its commodity code.
TEST_F(EffectivePriceTest, ProductsTakeOnlyTheirOwnPartnerAndUnit) {
  // Partner 7 has STEEL commodity lines in EA and KG, and partner 8 only a KG product line for
  // 300, so each product must be matched against its own partner and unit.
  Header(1, 7);
  Header(2, 8);
  Line({.header = 1, .line = 1, .commodity = Variant("STEEL")});
  Line({.header = 1, .line = 2, .commodity = Variant("STEEL"), .unit = Variant("KG")});
  Line({.header = 2, .line = 1, .product = Variant(300), .unit = Variant("KG")});
  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "STEEL"));        // partner 7, EA: 1/1
  details->Add(Variant(200), Details(8, "STEEL"));        // partner 8 has no steel line
  details->Add(Variant(300), Details(7, "STEEL", "KG"));  // 2/1 is partner 8's
  details->Add(Variant(400), Details(8, "STEEL", "kg"));  // partner 8, no steel line in KG
  DictionaryPtr result = Products(details);
  EXPECT_EQ(ChosenOf(result, Variant(100)), "1/1");
  EXPECT_EQ(ChosenOf(result, Variant(200)), "none");
  EXPECT_EQ(ChosenOf(result, Variant(300)), "1/2");
  EXPECT_EQ(ChosenOf(result, Variant(400)), "none");
  EXPECT_EQ(result->Count(), 2);
}

// Enough products for several queries: every product is priced from its
// own lines, the results come in input order, and no engine limit is hit.
TEST_F(EffectivePriceTest, ProductsLookupOfFifteenHundredProducts) {
  constexpr int32_t kProducts = 1500;
  Header(1, 7);
  Header(2, 8);
  db::ConnectionPtr connection = Connect();
  // One transaction keeps the 1500 inserts to a single commit.
  connection->BeginTrans();
  for (int32_t p = 1; p <= kProducts; ++p) {
    // Every third product has a product line in header 2 (partner 8) only;
    // the rest a product line in header 1; commodity lines cover the rest.
    const int32_t header = p % 3 == 0 ? 2 : 1;
    // Each line stores product p at price p under commodity C followed by p mod 10; because these
    // lines have a product, none of them counts as a commodity line.
    connection->Execute(
        "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, PRODID, COMMCODE, UNIT, "
        "LINESTATUS, EFFECTIVEDATE, PRICE) VALUES (" +
        std::to_string(header) + ", " + std::to_string(p) + ", " + std::to_string(p) + ", 'C" +
        std::to_string(p % 10) + "', 'EA', 25, " + db::SqlDate(Day(1, 1)) + ", " +
        std::to_string(p) + ")");
  }
  // This is the only commodity line: C0 in header 1 at price 0.5, reachable only by products whose
  // code is C0.
  connection->Execute(
      "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, COMMCODE, UNIT, LINESTATUS, "
      "EFFECTIVEDATE, PRICE) VALUES (1, 99999, 'C0', 'EA', 25, " +
      db::SqlDate(Day(1, 1)) + ", 0.5)");
  connection->CommitTrans();

  auto details = Dictionary::Create();
  // Products are added from 1500 down to 1, so the input order is descending.
  for (int32_t p = kProducts; p >= 1; --p) {
    details->Add(Variant(p), Details(7, "C" + std::to_string(p % 10)));
  }
  DictionaryPtr result = Products(details);
  int32_t expected_count = 0;
  int32_t previous = kProducts + 1;
  for (const Dictionary::Entry& entry : result->entries()) {
    // Strictly decreasing keys confirm that the descending input order survived.
    EXPECT_LT(entry.key.ToLong(), previous);  // input order
    previous = entry.key.ToLong();
  }
  for (int32_t p = 1; p <= kProducts; ++p) {
    const Variant key(p);
    // Products that are not multiples of three have their own line in header 1. Product 10, say,
    // gets 1/10 at price 10, because its product line outranks C0's commodity line in the same
    // header.
    if (p % 3 != 0) {
      ++expected_count;
      ASSERT_EQ(ChosenOf(result, key), "1/" + std::to_string(p));
      EXPECT_EQ(result->Item(key).AsArray().At(2).ToDouble(), p);
    } else if (p % 10 == 0) {
      ++expected_count;  // partner 7's commodity line of C0
      ASSERT_EQ(ChosenOf(result, key), "1/99999") << p;
    } else {
      // Other multiples of three, such as 3 or 9, have codes with no commodity line.
      ASSERT_EQ(ChosenOf(result, key), "none") << p;
    }
  }
  // The 1000 products with their own lines plus the 50 multiples of 30 give 1050.
  EXPECT_EQ(result->Count(), expected_count);
}

// Every product of one call gets what GetEffectivePrice gives it alone:
// the same line, price and discount (tiers included) and terms, or nothing.
// Each partner has one contract here, where the two rankings agree.
TEST_F(EffectivePriceTierTest, ProductsAnswerAsOneLookupPerProduct) {
  // Partner 7's header 1 carries product, commodity, inactive and expired lines, two of them with
  // tiers, while partner 8's header 2 has a product line and a SOUTH commodity line.
  Header(1, 7, "USD");
  Header(2, 8);
  Line({.header = 1,
        .line = 1,
        .product = Variant(100),
        .price_tiers = 1,
        .breakup_type = Variant(1)});
  PriceTiers(1, 1);
  Line({.header = 1,
        .line = 2,
        .product = Variant(100),
        .office = Variant("NORTH"),
        .discount_tiers = 1,
        .breakup_type = Variant(1)});
  DiscountTiers(1, 2);
  Line({.header = 1, .line = 3, .commodity = Variant("STEEL")});
  Line({.header = 1,
        .line = 4,
        .commodity = Variant("STEEL"),
        .office = Variant("NORTH"),
        .unit = Variant("KG")});
  Line({.header = 1, .line = 5, .product = Variant(200), .unit = Variant("kg")});
  Line({.header = 1, .line = 6, .product = Variant(400), .status = 20});
  Line({.header = 1, .line = 7, .product = Variant(500), .expiry = Variant(Day(3, 14))});
  Line({.header = 2, .line = 1, .product = Variant(600), .price = Variant(7.0)});
  Line({.header = 2, .line = 2, .commodity = Variant("WOOD"), .office = Variant("SOUTH")});
  struct Asked {
    int32_t product;
    int32_t partner;
    const char* commodity;
    const char* unit;
  };
  const Asked asked[] = {
      {100, 7, "STEEL", "ea"},  // product lines, tiers of either kind by office
      {200, 7, "STEEL", "KG"},  // a unit in another case
      {300, 7, "steel", "EA"},  // the commodity line
      {301, 7, "STEEL", "KG"},  // the office's own commodity line, or none
      {400, 7, "STEEL", "EA"},  // an inactive product line: the commodity line
      {500, 7, "GLASS", "EA"},  // an expired product line: none
      {600, 8, "STEEL", "EA"},  // another partner's contract
      {700, 8, "wood", "EA"},   // another partner's commodity line of one office
      {800, 9, "STEEL", "EA"},  // a partner without contracts
  };
  auto details = Dictionary::Create();
  for (const Asked& a : asked)
    details->Add(Variant(a.product), Details(a.partner, a.commodity, a.unit));
  // Renders the values as one string with NULL for nulls, so a mismatch shows all eight at once
  // and a null differs from an empty text.
  auto describe = [](std::initializer_list<Variant> values) {
    std::string text;
    for (const Variant& value : values) {
      text += value.IsNull() ? std::string("NULL ") : value.ToString() + " ";
    }
    return text;
  };
  // Counts the products the single lookup prices: six per office, times two offices and two
  // quantities, gives 24.
  int found = 0;
  for (const char* office : {"NORTH", "SOUTH"}) {
    for (double quantity : {10.0, 60.0}) {
      // Quantities 10 and 60 are both asked, so any quantity-dependent tier must agree between the
      // two calls as well.
      DictionaryPtr products = Products(details, office, quantity);
      for (const Asked& a : asked) {
        SCOPED_TRACE(std::string(office) + " " + std::to_string(quantity) + " " +
                     std::to_string(a.product));
        DictionaryPtr alone = Price({.partner = a.partner,
                                     .product = a.product,
                                     .commodity = a.commodity,
                                     .office = office,
                                     .unit = a.unit,
                                     .quantity = quantity});
        // A product appears in the multi-product result exactly when the single lookup returns a
        // dictionary.
        ASSERT_EQ(products->Exists(Variant(a.product)), alone != nullptr);
        if (!alone) continue;
        ++found;
        const SafeArray& values = products->Item(Variant(a.product)).AsArray();
        // The array positions are compared with the single result's named entries in the order
        // header, line, price, discount percentage, discount amount, currency, tax percent and
        // freight.
        EXPECT_EQ(
            describe({values.At(0), values.At(1), values.At(2), values.At(3), values.At(4),
                      values.At(5), values.At(6), values.At(7)}),
            describe({alone->Item(Variant("CONTRACTHEADERID")),
                      alone->Item(Variant("CONTRACTLINEID")), alone->Item(Variant("PRICE")),
                      alone->Item(Variant("DISCOUNTPERCENTAGE")),
                      alone->Item(Variant("DISCOUNTAMOUNT")), alone->Item(Variant("CURRENCYCODE")),
                      alone->Item(Variant("TAXPERCENT")), alone->Item(Variant("FREIGHTCHG"))}));
      }
    }
  }
  // NORTH finds 100, 200, 300, 301, 400, 600; SOUTH 100, 200, 300, 400, 600, 700.
  EXPECT_EQ(found, 24);
}

TEST_F(EffectivePriceTest, InterfaceOrder) {
  auto component = std::dynamic_pointer_cast<Component>(query_);
  ASSERT_TRUE(component);
  // The positions of both lookups are read from the component's list of method names.
  const std::vector<std::string>& names = component->Methods().names();
  auto at = [&](const char* name) {
    // A name that is absent gets the list's size as its position.
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  EXPECT_EQ(at("GetEffectivePrice"), at("getMultipleContractHeaderFields") + 1);
  EXPECT_GT(at("GetEffectivePriceforPdts"), at("GetContractHdrLineAttachments"));
  EXPECT_LT(at("GetEffectivePriceforPdts"), at("GetContractDeliverySchedule"));
  // IsQtyAmountWithinRange is optional; only when it is listed must GetEffectivePriceforPdts
  // follow it directly.
  if (at("IsQtyAmountWithinRange") < static_cast<long>(names.size())) {
    EXPECT_EQ(at("GetEffectivePriceforPdts"), at("IsQtyAmountWithinRange") + 1);
  }
}

}  // namespace
}  // namespace talvo
