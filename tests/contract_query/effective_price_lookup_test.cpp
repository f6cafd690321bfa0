// GetEffectivePrice: precedence, candidates, the validity window, the
// result's shape, the two call forms, the statements it sends and its
// failures, on both engines.
#include "tests/support/effective_price_fixture.h"

namespace talvo {
namespace {

using testing::Day;
using testing::EffectivePriceTest;
using testing::EffectivePriceTierTest;
using testing::kAsked;
using testing::LineSpec;

// Both lines belong to header 1 of partner 7, one a commodity line without a product and one a
// product line, so only the precedence between the two kinds decides.
TEST_F(EffectivePriceTest, ProductLineBeforeCommodityLine) {
  Header(1, 7);
  Line({.header = 1, .line = 1, .commodity = Variant("STEEL")});
  Line({.header = 1, .line = 2, .product = Variant(100), .commodity = Variant("STEEL")});
  EXPECT_EQ(Chosen({}), "1/2");
  // Without the product line the commodity line answers.
  EXPECT_EQ(Chosen({.product = 555}), "1/1");
  // A product line of another product is no candidate, nor a commodity line
  // of another commodity.
  EXPECT_EQ(Chosen({.product = 555, .commodity = "WOOD"}), "none");
}

// Three product lines for product 100 differ only in office: none, NORTH and SOUTH.
TEST_F(EffectivePriceTest, OfficeLineBeforeAllOfficeLine) {
  Header(1, 7);
  Line({.header = 1, .line = 1, .product = Variant(100), .commodity = Variant("STEEL")});
  Line({.header = 1,
        .line = 2,
        .product = Variant(100),
        .commodity = Variant("STEEL"),
        .office = Variant("NORTH")});
  Line({.header = 1,
        .line = 3,
        .product = Variant(100),
        .commodity = Variant("STEEL"),
        .office = Variant("SOUTH")});
  EXPECT_EQ(Chosen({}), "1/2");
  EXPECT_EQ(Chosen({.office = "south"}), "1/3");  // codes compare without regard to case
  // No line names WEST, so only the office-less line remains.
  EXPECT_EQ(Chosen({.office = "WEST"}), "1/1");
}

TEST_F(EffectivePriceTest, CandidatesOfPartnerUnitAndStatusOnly) {
  Header(1, 7);
  Header(2, 8);
  Line({.header = 1, .line = 1, .product = Variant(100), .unit = Variant("KG")});
  Line({.header = 1, .line = 2, .product = Variant(100), .status = 20});  // Approved
  Line({.header = 2, .line = 1, .product = Variant(100)});
  EXPECT_EQ(Chosen({}), "none");
  EXPECT_EQ(Chosen({.unit = "kg"}), "1/1");
  // Switching the partner to 8 makes header 2 eligible, and its line has the default unit and
  // status.
  EXPECT_EQ(Chosen({.partner = 8}), "2/1");
}

// Each case stores one line for product 100 and checks whether it is a candidate on kAsked; both
// ends of the window are inclusive, and a null expiry leaves it open.
TEST_F(EffectivePriceTest, ValidityWindow) {
  struct Case {
    const char* name;
    Variant effective;
    Variant expiry;
    bool candidate;
  } cases[] = {
      {"expires on the asked date", Variant(Day(1, 1)), Variant(kAsked), true},
      {"starts on the asked date", Variant(kAsked), Variant::Null(), true},
      {"starts the day after", Variant(Day(3, 16)), Variant::Null(), false},
      {"expired the day before", Variant(Day(1, 1)), Variant(Day(3, 14)), false},
      {"never expires", Variant(DateTime::FromParts(2001, 1, 1)), Variant::Null(), true},
  };
  Header(1, 7);
  for (const Case& c : cases) {
    // Clearing the lines between cases keeps exactly one line, so each answer reflects only that
    // case's dates; the header stays.
    Execute("DELETE FROM CONTRACTLINE");
    Line({.header = 1,
          .line = 1,
          .product = Variant(100),
          .effective = c.effective,
          .expiry = c.expiry});
    EXPECT_EQ(Chosen({}), c.candidate ? "1/1" : "none") << c.name;
  }
}

// An entry whose value is null is still present, with a null value.
TEST_F(EffectivePriceTest, ResultHoldsSeventeenEntriesInOrderWithNullsKept) {
  Header(1, 7, "USD");
  Line({.header = 1,
        .line = 4,
        .product = Variant(100),
        .price = Variant(12.5),
        .discount_percentage = Variant::Null(),
        .discount_amount = Variant(0.75)});
  // The defaults find the line, so the dictionary must not be null.
  DictionaryPtr result = Price({});
  ASSERT_TRUE(result);
  const std::vector<std::string> keys = {"PRICE",
                                         "DISCOUNTPERCENTAGE",
                                         "DISCOUNTAMOUNT",
                                         "CONTRACTHEADERID",
                                         "CONTRACTLINEID",
                                         "CURRENCYCODE",
                                         "PAYMENTTERMCODE",
                                         "PAYMENTMETHODCODE",
                                         "DELIVERYTERMCODE",
                                         "DELIVERYMETHODCODE",
                                         "PACKAGINGTERMCODE",
                                         "WARRANTYTERMCODE",
                                         "PENALTYTERMCODE",
                                         "FREIGHTCHG",
                                         "LEADTIME",
                                         "TAXPERCENT",
                                         "LOTSIZE"};
  // The count check guards the loop below, and the key order is compared position by position, not
  // just as a set.
  ASSERT_EQ(result->Count(), 17);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(result->Keys().At(static_cast<int32_t>(i)).ToString(), keys[i]);
  }
  auto item = [&](const char* key) { return result->Item(Variant(key)); };
  // A line without breakups hands back its own price and discount.
  EXPECT_EQ(item("PRICE").ToDouble(), 12.5);
  EXPECT_TRUE(item("DISCOUNTPERCENTAGE").IsNull());
  EXPECT_EQ(item("DISCOUNTAMOUNT").ToDouble(), 0.75);
  EXPECT_EQ(item("CONTRACTHEADERID").ToLong(), 1);
  EXPECT_EQ(item("CONTRACTLINEID").ToLong(), 4);
  EXPECT_EQ(item("CURRENCYCODE").ToString(), "USD");
  // PT1, WT1, 2.5, 19.0 and 12.0 come from neither spec here, so they are the fixture's defaults;
  // penalty term and lead time stay null but keep their entries.
  EXPECT_EQ(item("PAYMENTTERMCODE").ToString(), "PT1");
  EXPECT_EQ(item("WARRANTYTERMCODE").ToString(), "WT1");
  EXPECT_TRUE(item("PENALTYTERMCODE").IsNull());
  EXPECT_EQ(item("FREIGHTCHG").ToDouble(), 2.5);
  EXPECT_TRUE(item("LEADTIME").IsNull());
  EXPECT_EQ(item("TAXPERCENT").ToDouble(), 19.0);
  EXPECT_EQ(item("LOTSIZE").ToDouble(), 12.0);
}

// With no contract rows at all, the call returns an object-typed value holding a null pointer
// rather than an empty or null variant. The seven arguments are partner, product, commodity,
// office, date, unit and quantity.
TEST_F(EffectivePriceTest, NoCandidateIsNoDictionary) {
  Variant result = CallByName(query_, "GetEffectivePrice",
                              {Variant(7), Variant(100), Variant("STEEL"), Variant("NORTH"),
                               Variant(kAsked), Variant("EA"), Variant(1.0)});
  EXPECT_TRUE(result.IsObject());
  EXPECT_EQ(result.AsObject(), nullptr);
}

// A header or a line identifier given alone selects nothing. The call keeps searching with the
// default product 100, which is why the header-only and line-only asks both return 1/1.
TEST_F(EffectivePriceTest, SingleIdentifierIsTheSearchForm) {
  Header(1, 7);
  Line({.header = 1, .line = 1, .product = Variant(100)});
  Line({.header = 1, .line = 2, .product = Variant(200)});
  EXPECT_EQ(Chosen({.header = Variant(1)}), "1/1");
  EXPECT_EQ(Chosen({.line = Variant(2)}), "1/1");
  // Product 300 has no line, so with only a header given the answer is none, showing that the
  // header was ignored.
  EXPECT_EQ(Chosen({.product = 300, .header = Variant(1)}), "none");
  EXPECT_EQ(Chosen({.header = Variant(1), .line = Variant(2)}), "1/2");
}

TEST_F(EffectivePriceTest, DirectFormNamesAnActiveLineOfThePartner) {
  Header(1, 7);
  Header(2, 8);
  // Outside its validity, another unit, product, commodity and office.
  Line({.header = 1,
        .line = 1,
        .product = Variant(900),
        .commodity = Variant("WOOD"),
        .office = Variant("SOUTH"),
        .unit = Variant("KG"),
        .effective = Variant(Day(6, 1)),
        .expiry = Variant(Day(6, 30))});
  Line({.header = 1, .line = 2, .product = Variant(100), .status = 20});
  Line({.header = 2, .line = 1, .product = Variant(100)});
  EXPECT_EQ(Chosen({.header = Variant(1), .line = Variant(1)}), "1/1");
  // Identifiers in other kinds convert to whole numbers.
  EXPECT_EQ(Chosen({.header = Variant("1"), .line = Variant(1.0)}), "1/1");
  EXPECT_EQ(Chosen({.header = Variant(1), .line = Variant(2)}), "none");  // not active
  EXPECT_EQ(Chosen({.header = Variant(2), .line = Variant(1)}), "none");  // another partner
  // Asking as partner 8 makes header 2's line reachable.
  EXPECT_EQ(Chosen({.partner = 8, .header = Variant(2), .line = Variant(1)}), "2/1");
}

TEST_F(EffectivePriceTest, ValuesInTextNeverBecomeSql) {
  Header(1, 7);
  Line({.header = 1, .line = 1, .commodity = Variant("O'BRIEN"), .office = Variant("N'TH")});
  Line({.header = 1, .line = 2, .product = Variant(100)});
  // Product 5 has no line, so only the commodity line with the quoted codes can answer.
  EXPECT_EQ(Chosen({.product = 5, .commodity = "O'BRIEN", .office = "N'TH"}), "1/1");
  // Spliced into the statement, these values would add an always-true OR; compared as values, they
  // find nothing.
  EXPECT_EQ(Chosen({.product = 5, .commodity = "x' OR '1'='1", .office = "x' OR '1'='1"}), "none");
}

// The statement text is compared exactly, so any change to column lists, spacing or clause order
// fails here.
TEST_F(EffectivePriceTest, StatementsAsBuilt) {
  const std::string date = db::SqlDate(kAsked);
  // PRICINGQUANTITY is the asked quantity, 10 for the defaults, plus the called and invoiced
  // quantities when the eligibility flag is 1, with null counted as 0. For example, 10 + 5 called
  // + 3 invoiced gives 18, while any other flag gives 10.
  const std::string select =
      "SELECT TOP 1 CONTRACTLINE.CONTRACTHEADERID,CONTRACTLINEID,PRICE,DISCAMOUNT,"
      "DISCPERC,INCLPRICEBKP,INCLDISCBKP,BREAKUPTYPE,CURRENCYCODE,"
      "PAYMENTTERMCODE,PAYMENTMETHODCODE,DELIVERYTERMCODE,"
      "DELIVERYMETHODCODE,PACKAGINGTERMCODE,WARRANTYTERMCODE,"
      "PENALTYTERMCODE, CALLEDQUANTITY,"
      "INVOICEDQUANTITY,PRICEDISCELIGIBILITY,"
      "FREIGHTCHG, LEADTIME, TAXPERCENT, LOTSIZE, CASE WHEN CONTRACTLINE.PRICEDISCELIGIBILITY = 1"
      " THEN CAST(10 AS DOUBLE PRECISION) + COALESCE(CONTRACTLINE.CALLEDQUANTITY, 0) +"
      " COALESCE(CONTRACTLINE.INVOICEDQUANTITY, 0) ELSE CAST(10 AS DOUBLE PRECISION) END"
      " AS PRICINGQUANTITY FROM CONTRACTLINE INNER JOIN CONTRACTHEADER"
      " ON CONTRACTLINE.CONTRACTHEADERID = CONTRACTHEADER.CONTRACTHEADERID"
      " WHERE BUSINESSPARTNERID = 7";
  // A line is valid when it is effective on or before the date and has either no expiry or an
  // expiry on or after it.
  const std::string validity = " AND CONTRACTLINE.EFFECTIVEDATE <=" + date +
                               " AND (CONTRACTLINE.EXPIRYDATE IS NULL OR"
                               " CONTRACTLINE.EXPIRYDATE >=" +
                               date + ")";
  // The search form takes active EA lines in the window that are either product lines for 100 or
  // commodity lines for STEEL without a product, each with no office or office NORTH, ranked by
  // product, commodity and office, keeping the top one.
  const std::string search =
      select + " AND LINESTATUS=25 AND UNIT = 'EA'" + validity +
      "AND (( PRODID = 100 AND (ADMINOFFICE IS NULL OR ADMINOFFICE = 'NORTH')) OR "
      "(COMMCODE = 'STEEL' AND PRODID IS NULL  AND (ADMINOFFICE IS NULL OR ADMINOFFICE = "
      "'NORTH'))) ORDER BY PRODID DESC, COMMCODE DESC, ADMINOFFICE DESC";
  // The direct form has no unit, window or product condition; besides the partner it only requires
  // status 25.
  const std::string direct = select +
                             " AND CONTRACTHEADER.CONTRACTHEADERID = 3"
                             " AND CONTRACTLINE.CONTRACTLINEID = 4 AND LINESTATUS=25";
  // The products as rows of VALUES, joined with their product lines and
  // with their commodity lines.
  auto candidates = [&](const std::string& rows, const std::string& match) {
    return "SELECT ASKED.column1 AS ENTRYINDEX,"
           " CONTRACTLINE.CONTRACTHEADERID AS CONTRACTHEADERID,CONTRACTLINEID,"
           "PRICE,DISCAMOUNT,DISCPERC,INCLPRICEBKP,INCLDISCBKP,BREAKUPTYPE,CURRENCYCODE,"
           "FREIGHTCHG, LEADTIME, TAXPERCENT, LOTSIZE, CALLEDQUANTITY, "
           "INVOICEDQUANTITY,PRICEDISCELIGIBILITY, PRODID, COMMCODE, ADMINOFFICE FROM (VALUES " +
           rows + ") ASKED CROSS JOIN CONTRACTLINE CROSS JOIN CONTRACTHEADER WHERE " + match +
           " AND LINESTATUS = 25 AND CONTRACTLINE.UNIT = ASKED.column4"
           " AND CONTRACTLINE.CONTRACTHEADERID = CONTRACTHEADER.CONTRACTHEADERID"
           " AND BUSINESSPARTNERID = ASKED.column2"
           " AND (ADMINOFFICE IS NULL OR ADMINOFFICE = 'NORTH')" +
           validity;
  };
  // Product 100 of partner 7 in EA is entry 0, and product 200 of partner 8 in KG is entry 1.
  // Sorting by ENTRYINDEX, then CONTRACTHEADERID, before the precedence columns makes the
  // multi-product lookup prefer the lowest header.
  const std::string products =
      candidates("(0, 7, 100, CAST('EA' AS CITEXT)), (1, 8, 200, CAST('KG' AS CITEXT))",
                 "CONTRACTLINE.PRODID = ASKED.column3") +
      " UNION ALL " +
      candidates(
          "(0, 7, CAST('STEEL' AS CITEXT), CAST('EA' AS CITEXT)), (1, 8, CAST('WOOD' AS "
          "CITEXT), CAST('KG' AS CITEXT))",
          "CONTRACTLINE.COMMCODE = ASKED.column3 AND PRODID IS NULL") +
      " ORDER BY ENTRYINDEX, CONTRACTHEADERID, PRODID DESC, COMMCODE DESC, ADMINOFFICE DESC";

  db::StatementRecorder recorder;
  Price({});
  Price({.header = Variant(3), .line = Variant(4)});
  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "STEEL"));
  details->Add(Variant(200), Details(8, "WOOD", "KG"));
  Products(details);
  // The connection's own session statements aside.
  std::vector<std::string> lookups;
  for (const std::string& sql : recorder.statements()) {
    if (sql.find("CONTRACTLINE") != std::string::npos) lookups.push_back(sql);
  }
  // There are three lookups: the search, the direct form and one statement for both products.
  ASSERT_EQ(lookups.size(), 3u);
  // Each lookup is the chosen line joined with its tiers, in one statement.
  auto chosen = [](const std::string& lookup) {
    // Each single-product statement wraps the line query as subquery CHOSEN and left joins
    // CONTRACTPRICE, so a line without tiers still yields its row.
    return " FROM (" + lookup + ") CHOSEN LEFT JOIN CONTRACTPRICE PT ON ";
  };
  // rfind from position 0 checks that the statement starts with the prefix.
  for (size_t i : {0, 1}) EXPECT_EQ(lookups[i].rfind("SELECT CHOSEN.*, ", 0), 0u) << lookups[i];
  EXPECT_NE(lookups[0].find(chosen(search)), std::string::npos) << lookups[0];
  EXPECT_NE(lookups[1].find(chosen(direct)), std::string::npos) << lookups[1];
  // The multi-product statement is compared whole and carries no tier join.
  EXPECT_EQ(lookups[2], products);
}

// Both price indexes must exist; PostgreSQL's catalogue lists them in lower case.
TEST_F(EffectivePriceTest, PriceIndexesExist) {
  const std::string catalogue =
      engine() == db::Engine::SQLite
          ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
            "('IX_CONTRACTLINE_PRICE_PRODUCT', 'IX_CONTRACTLINE_PRICE_COMMODITY')"
          : "SELECT COUNT(*) FROM pg_indexes WHERE indexname IN "
            "('ix_contractline_price_product', 'ix_contractline_price_commodity')";
  EXPECT_EQ(QueryValue(catalogue).ToLong(), 2);
}

// Without statistics of its own, SQLite's planner must still find the
// candidates through the product and commodity indexes rather than walk
// every active line.
TEST_F(EffectivePriceTest, LookupsUseThePriceIndexesOnSqlite) {
  if (engine() != db::Engine::SQLite) GTEST_SKIP() << "query plans are SQLite's";
  db::StatementRecorder recorder;
  Price({});
  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "STEEL"));
  details->Add(Variant(200), Details(8, "WOOD", "KG"));
  Products(details);
  int lookups = 0;
  const std::vector<std::string> statements = recorder.statements();
  for (const std::string& sql : statements) {
    if (sql.find("CONTRACTLINE") == std::string::npos) continue;
    ++lookups;
    db::RecordsetPtr plan =
        Connect()->Open("EXPLAIN QUERY PLAN " + db::AdaptSql(sql, db::Engine::SQLite));
    std::string steps;
    for (; !plan->IsEOF(); plan->MoveNext()) steps += plan->Field("DETAIL").ToString() + "\n";
    // Every lookup's plan must seek the product index on PRODID and the commodity index on
    // COMMCODE and PRODID, one for each branch of the product-or-commodity condition.
    EXPECT_NE(steps.find("IX_CONTRACTLINE_PRICE_PRODUCT (PRODID=?"), std::string::npos) << steps;
    EXPECT_NE(steps.find("IX_CONTRACTLINE_PRICE_COMMODITY (COMMCODE=? AND PRODID=?"),
              std::string::npos)
        << steps;
  }
  // The two lookups are the default search and the single multi-product statement.
  EXPECT_EQ(lookups, 2);
}

// A ninth argument that cannot become a number must fail with a type mismatch whose description
// carries the qualified method name.
TEST_F(EffectivePriceTest, FailuresNameTheMethod) {
  try {
    CallByName(query_, "GetEffectivePrice",
               {Variant(7), Variant(100), Variant("STEEL"), Variant("NORTH"), Variant(kAsked),
                Variant("EA"), Variant(1.0), Variant("not a number"), Variant(1)});
    // This is reached only when no failure is thrown.
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), err::kTypeMismatch);
    EXPECT_NE(failure.description().find("TalvoContract.Contract.GetEffectivePrice"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace talvo
