// The effective price lookup of TalvoContract.Contract (GetEffectivePrice
// and GetEffectivePriceforPdts), on both engines.  Contracts are written
// with plain SQL so that these tests do not depend on the maintenance
// components; the tier cases evaluate real tiers through
// TalvoContractMTS.ContractLine.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/components/component_host.h"
#include "foundation/data_access/connection/statement_log.h"
#include "foundation/data_access/sql/dialect.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "tests/support/test_database.h"

namespace talvo {
namespace {

// The date every lookup asks about unless a test says otherwise. The validity cases place
// effective and expiry dates on it, the day before it and the day after it, which are 14 and 16
// March.
const DateTime kAsked = DateTime::FromParts(2026, 3, 15);

// Builds a date in the same year as kAsked, so fixtures can write effective and expiry dates with
// only a month and a day.
DateTime Day(int month, int day) {
  return DateTime::FromParts(2026, month, day);
}

// A value as an SQL literal; Null as NULL.
std::string Literal(const Variant& value) {
  // Chooses the literal by the variant's type, so LineSpec can hold numbers, dates, text and NULL
  // in one kind of field. Any type other than Null, Long, Double and Date is written through
  // db::SqlString as text.
  switch (value.type()) {
    case VarType::Null:
      return "NULL";
    case VarType::Long:
      return db::SqlLong(value.ToLong());
    case VarType::Double:
      return db::SqlDouble(value.ToDouble());
    case VarType::Date:
      return db::SqlDate(value.ToDate());
    default:
      return db::SqlString(value.ToString());
  }
}

// One CONTRACTLINE row. Its defaults make a line that is a candidate on kAsked for partner 7's
// header 1: status 25, unit EA, effective from 1 January, no expiry, price 10 and discount 1.5%
// and 0.25. Product, commodity and office start as NULL, so each test sets only the fields its
// case turns on.
struct LineSpec {
  int32_t header = 1;
  int32_t line = 1;
  Variant product = Variant::Null();
  Variant commodity = Variant::Null();
  Variant office = Variant::Null();
  Variant unit = Variant("EA");
  // 25 is the only status the lookups accept (LINESTATUS=25 in StatementsAsBuilt). The tests use
  // 20 for a line that must drop out.
  int32_t status = 25;
  Variant effective = Variant(Day(1, 1));
  Variant expiry = Variant::Null();
  Variant price = Variant(10.0);
  Variant discount_percentage = Variant(1.5);
  Variant discount_amount = Variant(0.25);
  // A nonzero flag here, or in discount_tiers, makes the lookup take price or discount from the
  // tier tables rather than from the line itself.
  int32_t price_tiers = 0;     // INCLPRICEBKP
  int32_t discount_tiers = 0;  // INCLDISCBKP
  // In the tier cases, 2 is labelled UPTO. With the same quantity it picks a higher tier than 1
  // does.
  Variant breakup_type = Variant::Null();
  // 1 marks a cumulative line, whose called and invoiced quantities are added to the asked
  // quantity. Both 2 and NULL leave the asked quantity alone.
  Variant eligibility = Variant::Null();
  Variant called = Variant::Null();
  Variant invoiced = Variant::Null();
};

// Each test writes its own headers and lines with plain SQL, then calls TalvoContract.Contract by
// method name and reads the dictionaries it returns.
class EffectivePriceTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // When the base fixture reports the test as skipped, SetUp returns before looking up the
    // component, and query_ stays empty.
    if (IsSkipped()) return;
    query_ = GetComponent("TalvoContract.Contract");
  }

  // The status is fixed at 25, and the term codes are built from the id. For id 1 they are PT1,
  // PM1, DT1, DM1, PK1 and WT1, with the penalty term left NULL. The result test checks those
  // values.
  void Header(int32_t id, int32_t partner, const std::string& currency = "EUR") {
    const std::string n = std::to_string(id);
    Execute(
        "INSERT INTO CONTRACTHEADER (CONTRACTHEADERID, TITLE, HEADERSTATUS, BUSINESSPARTNERID, "
        "CURRENCYCODE, PAYMENTTERMCODE, PAYMENTMETHODCODE, DELIVERYTERMCODE, "
        "DELIVERYMETHODCODE, PACKAGINGTERMCODE, WARRANTYTERMCODE, PENALTYTERMCODE) VALUES (" +
        n + ", 'Contract " + n + "', 25, " + std::to_string(partner) + ", '" + currency + "', 'PT" +
        n + "', 'PM" + n + "', 'DT" + n + "', 'DM" + n + "', 'PK" + n + "', 'WT" + n + "', NULL)");
  }

  // The last four columns are fixed for every line: freight 2.5, lead time NULL, tax 19.0 and lot
  // size 12.0. The result tests read these back from both lookup methods.
  void Line(const LineSpec& l) {
    Execute(
        "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, PRODID, COMMCODE, "
        "ADMINOFFICE, UNIT, LINESTATUS, EFFECTIVEDATE, EXPIRYDATE, PRICE, DISCPERC, DISCAMOUNT, "
        "INCLPRICEBKP, INCLDISCBKP, BREAKUPTYPE, PRICEDISCELIGIBILITY, CALLEDQUANTITY, "
        "INVOICEDQUANTITY, FREIGHTCHG, LEADTIME, TAXPERCENT, LOTSIZE) VALUES (" +
        std::to_string(l.header) + ", " + std::to_string(l.line) + ", " + Literal(l.product) +
        ", " + Literal(l.commodity) + ", " + Literal(l.office) + ", " + Literal(l.unit) + ", " +
        std::to_string(l.status) + ", " + Literal(l.effective) + ", " + Literal(l.expiry) + ", " +
        Literal(l.price) + ", " + Literal(l.discount_percentage) + ", " +
        Literal(l.discount_amount) + ", " + std::to_string(l.price_tiers) + ", " +
        std::to_string(l.discount_tiers) + ", " + Literal(l.breakup_type) + ", " +
        Literal(l.eligibility) + ", " + Literal(l.called) + ", " + Literal(l.invoiced) + ", " +
        "2.5, NULL, 19.0, 12.0)");
  }

  // GetEffectivePrice for partner 7, product 100, commodity "STEEL", office
  // "NORTH", unit "EA" on kAsked unless a test says otherwise.
  struct Ask {
    int32_t partner = 7;
    int32_t product = 100;
    std::string commodity = "STEEL";
    std::string office = "NORTH";
    DateTime date = kAsked;
    std::string unit = "EA";
    double quantity = 10;
    // nullopt means the argument is not passed at all, not passed as Null. That difference chooses
    // between the search form and the direct form.
    std::optional<Variant> header = std::nullopt;
    std::optional<Variant> line = std::nullopt;
  };
  // Builds the seven positional arguments GetEffectivePrice always takes, in the order partner,
  // product, commodity, office, date, unit and quantity.
  DictionaryPtr Price(const Ask& ask) {
    VariantList args{Variant(ask.partner), Variant(ask.product), Variant(ask.commodity),
                     Variant(ask.office),  Variant(ask.date),    Variant(ask.unit),
                     Variant(ask.quantity)};
    // The header and line are positional, so both are appended as soon as either is set, and the
    // unset one becomes Missing. For example {.line = 2} passes Missing, then 2.
    if (ask.header || ask.line) {
      args.push_back(ask.header.value_or(Variant::Missing()));
      args.push_back(ask.line.value_or(Variant::Missing()));
    }
    const Variant result = CallByName(query_, "GetEffectivePrice", std::move(args));
    // With no candidate the method returns an object variant holding no object. That case becomes
    // nullptr here, and Chosen turns it into "none".
    return result.AsObject() ? result.AsDictionary() : nullptr;
  }
  // The chosen line as "header/line", or "none".
  std::string Chosen(const Ask& ask) {
    DictionaryPtr result = Price(ask);
    if (!result) return "none";
    return result->Item(Variant("CONTRACTHEADERID")).ToString() + "/" +
           result->Item(Variant("CONTRACTLINEID")).ToString();
  }

  // The details dictionary maps each product key to a Details array. The result has an entry only
  // for products that found a line. An empty result is still a dictionary, so there is no null
  // check here.
  DictionaryPtr Products(const DictionaryPtr& details, const std::string& office = "NORTH",
                         double quantity = 10) {
    return CallByName(query_, "GetEffectivePriceforPdts",
                      {Variant(office), Variant(kAsked), Variant(quantity), Variant(details)})
        .AsDictionary();
  }
  // Array elements are, in order, the product's partner, commodity code and unit. The products
  // method reads them by position.
  static Variant Details(int32_t partner, const std::string& commodity,
                         const std::string& unit = "EA") {
    return Variant(SafeArray::FromList({Variant(partner), Variant(commodity), Variant(unit)}));
  }
  // Each product's chosen line as "header/line".
  static std::string ChosenOf(const DictionaryPtr& result, const Variant& product) {
    if (!result->Exists(product)) return "none";
    const SafeArray& values = result->Item(product).AsArray();
    return values.At(0).ToString() + "/" + values.At(1).ToString();
  }

  // The query component under test. SetUp assigns it unless the test is skipped.
  ObjectPtr query_;
};

// --- GetEffectivePrice: precedence, candidates, forms -------------------

TEST_F(EffectivePriceTest, ProductLineBeforeCommodityLine) {
  // Both lines qualify for product 100 and commodity STEEL. The product line ranks first, because
  // the search orders by PRODID DESC and takes TOP 1.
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

// Three product lines for product 100: one for all offices (NULL), one for NORTH and one for
// SOUTH. An office-specific line outranks the line for all offices.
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
  // No line names WEST, so only the line with a NULL office, which serves every office, applies.
  EXPECT_EQ(Chosen({.office = "WEST"}), "1/1");
}

TEST_F(EffectivePriceTest, CandidatesOfPartnerUnitAndStatusOnly) {
  Header(1, 7);
  Header(2, 8);
  Line({.header = 1, .line = 1, .product = Variant(100), .unit = Variant("KG")});
  Line({.header = 1, .line = 2, .product = Variant(100), .status = 20});  // Approved
  Line({.header = 2, .line = 1, .product = Variant(100)});
  EXPECT_EQ(Chosen({}), "none");
  // Units compare without regard to case, so "kg" reaches the KG line.
  EXPECT_EQ(Chosen({.unit = "kg"}), "1/1");
  EXPECT_EQ(Chosen({.partner = 8}), "2/1");
}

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
    // Clears the table on each pass, so the only line is the current case's and a leftover line
    // cannot answer.
    Execute("DELETE FROM CONTRACTLINE");
    Line({.header = 1,
          .line = 1,
          .product = Variant(100),
          .effective = c.effective,
          .expiry = c.expiry});
    EXPECT_EQ(Chosen({}), c.candidate ? "1/1" : "none") << c.name;
  }
}

TEST_F(EffectivePriceTest, ResultHoldsSeventeenEntriesInOrderWithNullsKept) {
  // USD rather than the default EUR, so the currency check proves the value comes from this
  // header.
  Header(1, 7, "USD");
  Line({.header = 1,
        .line = 4,
        .product = Variant(100),
        .price = Variant(12.5),
        .discount_percentage = Variant::Null(),
        .discount_amount = Variant(0.75)});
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
  // Exactly 17 entries. The loop below checks their keys by position, because callers may rely on
  // key order.
  ASSERT_EQ(result->Count(), 17);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(result->Keys().At(static_cast<int32_t>(i)).ToString(), keys[i]);
  }
  auto item = [&](const char* key) { return result->Item(Variant(key)); };
  // A line without breakups hands back its own price and discount.
  EXPECT_EQ(item("PRICE").ToDouble(), 12.5);
  // A NULL discount percentage on the line stays Null in the result rather than turning into 0.
  EXPECT_TRUE(item("DISCOUNTPERCENTAGE").IsNull());
  EXPECT_EQ(item("DISCOUNTAMOUNT").ToDouble(), 0.75);
  EXPECT_EQ(item("CONTRACTHEADERID").ToLong(), 1);
  EXPECT_EQ(item("CONTRACTLINEID").ToLong(), 4);
  EXPECT_EQ(item("CURRENCYCODE").ToString(), "USD");
  EXPECT_EQ(item("PAYMENTTERMCODE").ToString(), "PT1");
  EXPECT_EQ(item("WARRANTYTERMCODE").ToString(), "WT1");
  // Header leaves the penalty term NULL and Line leaves the lead time NULL. Both come back as Null
  // entries, not missing keys.
  EXPECT_TRUE(item("PENALTYTERMCODE").IsNull());
  EXPECT_EQ(item("FREIGHTCHG").ToDouble(), 2.5);
  EXPECT_TRUE(item("LEADTIME").IsNull());
  EXPECT_EQ(item("TAXPERCENT").ToDouble(), 19.0);
  EXPECT_EQ(item("LOTSIZE").ToDouble(), 12.0);
}

// Called directly rather than through Price, so the variant itself can be checked before it is
// turned into a pointer.
TEST_F(EffectivePriceTest, NoCandidateIsNoDictionary) {
  Variant result = CallByName(query_, "GetEffectivePrice",
                              {Variant(7), Variant(100), Variant("STEEL"), Variant("NORTH"),
                               Variant(kAsked), Variant("EA"), Variant(1.0)});
  // "No candidate" is an object variant holding a null pointer, not Empty or Null.
  EXPECT_TRUE(result.IsObject());
  EXPECT_EQ(result.AsObject(), nullptr);
}

// Passing only one of the two identifiers does not switch to the direct form. The lookup searches
// by product as if no identifier had been given.
TEST_F(EffectivePriceTest, SingleIdentifierIsTheSearchForm) {
  Header(1, 7);
  Line({.header = 1, .line = 1, .product = Variant(100)});
  Line({.header = 1, .line = 2, .product = Variant(200)});
  EXPECT_EQ(Chosen({.header = Variant(1)}), "1/1");
  EXPECT_EQ(Chosen({.line = Variant(2)}), "1/1");
  // Product 300 has no line, and the header given on its own does not rescue it.
  EXPECT_EQ(Chosen({.product = 300, .header = Variant(1)}), "none");
  // With both identifiers the named line answers, even though its product is 200 and not the asked
  // 100.
  EXPECT_EQ(Chosen({.header = Variant(1), .line = Variant(2)}), "1/2");
}

// The direct form takes the named line whatever its product, commodity, office, unit and dates. It
// still requires the asked partner and status 25, as the direct statement in StatementsAsBuilt
// shows.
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
  EXPECT_EQ(Chosen({.partner = 8, .header = Variant(2), .line = Variant(1)}), "2/1");
}

TEST_F(EffectivePriceTest, ValuesInTextNeverBecomeSql) {
  Header(1, 7);
  Line({.header = 1, .line = 1, .commodity = Variant("O'BRIEN"), .office = Variant("N'TH")});
  Line({.header = 1, .line = 2, .product = Variant(100)});
  EXPECT_EQ(Chosen({.product = 5, .commodity = "O'BRIEN", .office = "N'TH"}), "1/1");
  // Text that would widen the condition if it were read as SQL matches no row.
  EXPECT_EQ(Chosen({.product = 5, .commodity = "x' OR '1'='1", .office = "x' OR '1'='1"}), "none");
}

// The lookups' SQL is fixed text, and the exact statements are compared. A change in spacing or
// column order fails this test.
TEST_F(EffectivePriceTest, StatementsAsBuilt) {
  // The date literal as the dialect writes it, so the expected text matches the engine in use.
  const std::string date = db::SqlDate(kAsked);
  const std::string select =
      "SELECT TOP 1 CONTRACTLINE.CONTRACTHEADERID,CONTRACTLINEID,PRICE,DISCAMOUNT,"
      "DISCPERC,INCLPRICEBKP,INCLDISCBKP,BREAKUPTYPE,CURRENCYCODE,"
      "PAYMENTTERMCODE,PAYMENTMETHODCODE,DELIVERYTERMCODE,"
      "DELIVERYMETHODCODE,PACKAGINGTERMCODE,WARRANTYTERMCODE,"
      "PENALTYTERMCODE, CALLEDQUANTITY,"
      "INVOICEDQUANTITY,PRICEDISCELIGIBILITY,"
      "FREIGHTCHG, LEADTIME, TAXPERCENT, LOTSIZE"
      " FROM CONTRACTLINE INNER JOIN CONTRACTHEADER"
      " ON CONTRACTLINE.CONTRACTHEADERID = CONTRACTHEADER.CONTRACTHEADERID"
      " WHERE BUSINESSPARTNERID = 7";
  // The same inclusive validity clause is shared by all three statements. A NULL expiry means the
  // line never expires.
  const std::string validity = " AND CONTRACTLINE.EFFECTIVEDATE <=" + date +
                               " AND (CONTRACTLINE.EXPIRYDATE IS NULL OR"
                               " CONTRACTLINE.EXPIRYDATE >=" +
                               date + ")";
  // The search form takes the product branch or the commodity branch. The commodity branch
  // requires PRODID IS NULL, so another product's line never qualifies through its commodity.
  // ORDER BY with TOP 1 then applies the precedence.
  const std::string search =
      select + " AND LINESTATUS=25 AND UNIT = 'EA'" + validity +
      "AND (( PRODID = 100 AND (ADMINOFFICE IS NULL OR ADMINOFFICE = 'NORTH')) OR "
      "(COMMCODE = 'STEEL' AND PRODID IS NULL  AND (ADMINOFFICE IS NULL OR ADMINOFFICE = "
      "'NORTH'))) ORDER BY PRODID DESC, COMMCODE DESC, ADMINOFFICE DESC";
  // The direct form keeps only the partner, the two ids and the status. Unit, validity and product
  // conditions are absent.
  const std::string direct = select +
                             " AND CONTRACTHEADER.CONTRACTHEADERID = 3"
                             " AND CONTRACTLINE.CONTRACTLINEID = 4 AND LINESTATUS=25";
  // One SELECT per product, numbered, each with the product's own condition.
  auto product = [&](int entry, const std::string& condition) {
    return "SELECT " + std::to_string(entry) +
           " AS ENTRYINDEX, CONTRACTLINE.CONTRACTHEADERID AS CONTRACTHEADERID,CONTRACTLINEID,"
           "PRICE,DISCAMOUNT,DISCPERC,INCLPRICEBKP,INCLDISCBKP,BREAKUPTYPE,CURRENCYCODE,"
           "FREIGHTCHG, LEADTIME, TAXPERCENT, LOTSIZE, CALLEDQUANTITY, "
           "INVOICEDQUANTITY,PRICEDISCELIGIBILITY, PRODID, COMMCODE, ADMINOFFICE "
           " FROM CONTRACTLINE INNER JOIN CONTRACTHEADER"
           " ON CONTRACTLINE.CONTRACTHEADERID = CONTRACTHEADER.CONTRACTHEADERID"
           " WHERE LINESTATUS = 25" +
           validity + " AND(  " + condition + " ))";
  };
  // Rows are ordered by ENTRYINDEX, then by CONTRACTHEADERID, and only then by precedence. That is
  // why the batch prefers the lowest header even over a product line.
  const std::string products =
      product(0,
              "(UNIT = 'EA' AND BUSINESSPARTNERID = 7 AND (( PRODID = 100 AND (ADMINOFFICE IS "
              "NULL OR ADMINOFFICE = 'NORTH')) OR (COMMCODE = 'STEEL' AND PRODID IS NULL  AND "
              "(ADMINOFFICE IS NULL OR ADMINOFFICE = 'NORTH')))") +
      " UNION ALL " +
      product(1,
              "(UNIT = 'KG' AND BUSINESSPARTNERID = 8 AND (( PRODID = 200 AND (ADMINOFFICE IS "
              "NULL OR ADMINOFFICE = 'NORTH')) OR (COMMCODE = 'WOOD' AND PRODID IS NULL  AND "
              "(ADMINOFFICE IS NULL OR ADMINOFFICE = 'NORTH')))") +
      " ORDER BY ENTRYINDEX, CONTRACTHEADERID, PRODID DESC, COMMCODE DESC, ADMINOFFICE DESC";

  // Captures every statement issued while the recorder exists. The three lookups below run inside
  // its scope.
  db::StatementRecorder recorder;
  Price({});
  Price({.header = Variant(3), .line = Variant(4)});
  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "STEEL"));
  details->Add(Variant(200), Details(8, "WOOD", "KG"));
  Products(details);
  // The connection's own session statements aside.
  std::vector<std::string> lookups;
  // Keeps only the statements that read CONTRACTLINE.
  for (const std::string& sql : recorder.statements()) {
    if (sql.find(" FROM CONTRACTLINE") != std::string::npos) lookups.push_back(sql);
  }
  // Three statements: one search, one direct, and a single UNION ALL statement covering both
  // products of the batch.
  ASSERT_EQ(lookups.size(), 3u);
  EXPECT_EQ(lookups[0], search);
  EXPECT_EQ(lookups[1], direct);
  EXPECT_EQ(lookups[2], products);
}

TEST_F(EffectivePriceTest, PriceIndexesExist) {
  // SQLite's catalogue keeps the names as written. PostgreSQL folds unquoted index names to lower
  // case, so its names are given in lower case.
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
  // EXPLAIN QUERY PLAN and its DETAIL text are SQLite's own.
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
    if (sql.find(" FROM CONTRACTLINE") == std::string::npos) continue;
    ++lookups;
    // The recorded SQL is put through db::AdaptSql for SQLite, as the lookup itself was, before
    // asking for its plan.
    db::RecordsetPtr plan =
        Connect()->Open("EXPLAIN QUERY PLAN " + db::AdaptSql(sql, db::Engine::SQLite));
    std::string steps;
    // Gathers the plan's DETAIL lines into one text, which is searched below and printed when a
    // check fails.
    for (; !plan->IsEOF(); plan->MoveNext()) steps += plan->Field("DETAIL").ToString() + "\n";
    // Both the search statement and the batch statement must search the product index and the
    // commodity index, one for each branch of the OR.
    EXPECT_NE(steps.find("IX_CONTRACTLINE_PRICE_PRODUCT (PRODID=?"), std::string::npos) << steps;
    EXPECT_NE(steps.find("IX_CONTRACTLINE_PRICE_COMMODITY (COMMCODE=? AND PRODID=?"),
              std::string::npos)
        << steps;
  }
  // Two lookups are expected: the single search and the one batch statement.
  EXPECT_EQ(lookups, 2);
}

TEST_F(EffectivePriceTest, FailuresNameTheMethod) {
  try {
    // The eighth argument, the header id, is text that cannot become a number.
    CallByName(query_, "GetEffectivePrice",
               {Variant(7), Variant(100), Variant("STEEL"), Variant("NORTH"), Variant(kAsked),
                Variant("EA"), Variant(1.0), Variant("not a number"), Variant(1)});
    // Reached only if the call returned instead of throwing.
    FAIL();
  } catch (const Failure& failure) {
    // Both the error number and a description naming the public method are required.
    EXPECT_EQ(failure.number(), err::kTypeMismatch);
    EXPECT_NE(failure.description().find("TalvoContract.Contract.GetEffectivePrice"),
              std::string::npos);
  }
}

// --- Breakups, evaluated by TalvoContractMTS.ContractLine ---------------

class EffectivePriceTierTest : public EffectivePriceTest {
 protected:
  // Price tiers 10 -> 5.0, 50 -> 4.5, 100 -> 4.0 on a line.
  void PriceTiers(int32_t header, int32_t line) {
    // Three tiers for one line. The tier cases' prices come from here: quantities of 10, 50 and
    // 100 give prices of 5.0, 4.5 and 4.0.
    for (auto [quantity, price] : {std::pair{10, 5.0}, {50, 4.5}, {100, 4.0}}) {
      Execute(
          "INSERT INTO CONTRACTPRICE (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, PRICE) "
          "VALUES (" +
          std::to_string(header) + ", " + std::to_string(line) + ", " + std::to_string(quantity) +
          ", " + db::SqlDouble(price) + ")");
    }
  }
  // Discount tiers 10 -> (1%, 0.5), 50 -> (2%, 1.0).
  void DiscountTiers(int32_t header, int32_t line) {
    // Two discount tiers: 10 gives 1% and 0.5, and 50 gives 2% and 1.0.
    for (auto [quantity, percentage, amount] :
         {std::tuple{10, 1.0, 0.5}, std::tuple{50, 2.0, 1.0}}) {
      Execute(
          "INSERT INTO CONTRACTDISCOUNT (CONTRACTHEADERID, CONTRACTLINEID, QUANTITY, DISCPERC, "
          "DISCAMOUNT) VALUES (" +
          std::to_string(header) + ", " + std::to_string(line) + ", " + std::to_string(quantity) +
          ", " + db::SqlDouble(percentage) + ", " + db::SqlDouble(amount) + ")");
    }
  }
};

// The breakup quantity: the asked quantity, plus what was called off and
// invoiced on a cumulative line (PRICEDISCELIGIBILITY 1).
TEST_F(EffectivePriceTierTest, PriceFromTheTierOfTheBreakupQuantity) {
  // The traced quantities for type 1 are 10+40=50, which gives 4.5, and 10+40+60=110, which gives
  // 4.0. Non-cumulative 10 gives 5.0, and 5, below every tier, also gives 5.0. For type 2,
  // 20+40=60 gives 4.0 and 20 gives 4.5.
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
    // Only the asked quantity changes between cases. Called and invoiced quantities come from the
    // line.
    DictionaryPtr result = Price({.quantity = c.asked});
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->Item(Variant("PRICE")).ToDouble(), c.price) << c.name;
    // The discount stays the line's own.
    EXPECT_EQ(result->Item(Variant("DISCOUNTPERCENTAGE")).ToDouble(), 1.5) << c.name;
    EXPECT_EQ(result->Item(Variant("DISCOUNTAMOUNT")).ToDouble(), 0.25) << c.name;

    auto details = Dictionary::Create();
    details->Add(Variant(100), Details(7, "STEEL"));
    // The same case through the batch method, with the same quantity. Element 2 of a product's
    // array is the price.
    DictionaryPtr products = Products(details, "NORTH", c.asked);
    EXPECT_EQ(products->Item(Variant(100)).AsArray().At(2).ToDouble(), c.price) << c.name;
  }
}

// Only discount tiers are flagged, so the price stays the line's 10.0 default. The cumulative
// quantity 10+40=50 reaches the 50 tier, giving 2% and 1.0.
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
  // The Variant is held in a named variable, so the array reference taken from it stays usable for
  // the checks below.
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

// A tier with a NULL quantity makes the tier evaluation fail. Both methods must pass that failure
// on, naming themselves and the evaluation method.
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
      // The void casts give both branches of the conditional the same type, so one statement runs
      // whichever method the loop has reached.
      std::string(method) == "GetEffectivePrice" ? (void)Price({}) : (void)Products(details);
      // Reached only if the call returned instead of throwing.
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

TEST_F(EffectivePriceTest, ProductsLowestHeaderFirstEvenForACommodityLine) {
  // The higher header 12 holds the product line, and header 9 only a commodity line. The two
  // lookups therefore disagree.
  Header(12, 7);
  Header(9, 7);
  Line({.header = 12, .line = 1, .product = Variant(100), .commodity = Variant("STEEL")});
  Line({.header = 9, .line = 1, .commodity = Variant("STEEL")});
  auto details = Dictionary::Create();
  details->Add(Variant(100), Details(7, "STEEL"));
  EXPECT_EQ(ChosenOf(Products(details), Variant(100)), "9/1");
  // GetEffectivePrice ranks by precedence alone.
  EXPECT_EQ(Chosen({}), "12/1");
}

// All lines are in one header, so only precedence decides. A product line with the office outranks
// one without it, and the same holds among commodity lines.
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
  EXPECT_EQ(ChosenOf(result, Variant(300)), "none");
  EXPECT_EQ(result->Count(), 2);
  // With office SOUTH the NORTH lines drop out, leaving the lines for all offices: 1/2 and 1/4.
  EXPECT_EQ(ChosenOf(Products(details, "SOUTH"), Variant(100)), "1/2");
  EXPECT_EQ(ChosenOf(Products(details, "SOUTH"), Variant(200)), "1/4");
}

// Each product's value is an eight-element array: header, line, price, discount percentage,
// discount amount, currency, tax percent and freight.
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
  // Product 200 has no line and is left out, which makes the count 2.
  details->Add(Variant(200), Details(7, "STEEL"));
  DictionaryPtr result = Products(details);
  ASSERT_EQ(result->Count(), 2);
  EXPECT_EQ(result->Keys().At(0).type(), VarType::Long);
  EXPECT_EQ(result->Keys().At(0).ToLong(), 300);
  EXPECT_EQ(result->Keys().At(1).type(), VarType::String);
  const SafeArray& values = result->Item(Variant(300)).AsArray();
  // The array is zero-based, with indices 0 to 7.
  ASSERT_EQ(values.LBound(), 0);
  ASSERT_EQ(values.UBound(), 7);
  EXPECT_EQ(values.At(0).ToLong(), 1);
  EXPECT_EQ(values.At(1).ToLong(), 2);
  EXPECT_EQ(values.At(2).ToDouble(), 4.0);
  EXPECT_EQ(values.At(3).ToDouble(), 2.0);
  EXPECT_TRUE(values.At(4).IsNull());
  EXPECT_EQ(values.At(5).ToString(), "USD");
  // Tax and freight come from Line's fixed columns, 19.0 and 2.5.
  EXPECT_EQ(values.At(6).ToDouble(), 19.0);
  EXPECT_EQ(values.At(7).ToDouble(), 2.5);
}

// One line is inactive and the other takes effect on 16 March. Neither qualifies, so the result is
// an empty dictionary rather than a null one.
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

// The commodity "X" matches no line, so only product lines count. Expiry on kAsked still
// qualifies, and so does a start on kAsked; a line that expired on 14 March does not.
TEST_F(EffectivePriceTest, ProductsValidityWindowAsForOneProduct) {
  Header(1, 7);
  Line({.header = 1, .line = 1, .product = Variant(100), .expiry = Variant(kAsked)});
  Line({.header = 1, .line = 2, .product = Variant(200), .expiry = Variant(Day(3, 14))});
  Line({.header = 1, .line = 3, .product = Variant(300), .effective = Variant(kAsked)});
  auto details = Dictionary::Create();
  for (int32_t product : {100, 200, 300}) details->Add(Variant(product), Details(7, "X"));
  DictionaryPtr result = Products(details);
  EXPECT_EQ(ChosenOf(result, Variant(100)), "1/1");
  EXPECT_EQ(ChosenOf(result, Variant(200)), "none");
  EXPECT_EQ(ChosenOf(result, Variant(300)), "1/3");
}

TEST_F(EffectivePriceTest, ProductsRefuseBadInput) {
  struct Case {
    const char* name;
    DictionaryPtr details;
  };
  // Wraps one value under product 100, so each case varies only the details value.
  auto of = [](Variant value) {
    auto details = Dictionary::Create();
    details->Add(Variant(100), std::move(value));
    return details;
  };
  // Each case must throw a Failure naming GetEffectivePriceforPdts, whether the refusal comes from
  // the argument checks or from the database.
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
  // Product 200's commodity would also select PLAIN if it were spliced into SQL as written. It
  // must find nothing.
  details->Add(Variant(200), Details(7, "x' OR COMMCODE = 'PLAIN"));
  DictionaryPtr result = Products(details, "N'TH");
  EXPECT_EQ(ChosenOf(result, Variant(100)), "1/1");
  EXPECT_EQ(ChosenOf(result, Variant(200)), "none");
  // The office text would match every office if it were read as SQL. As a value it matches none.
  EXPECT_EQ(ChosenOf(Products(details, "x' OR ADMINOFFICE <> '"), Variant(100)), "none");
}

// A row fetched for one product is never handed to another product of
// another partner or unit that shares its commodity code.
TEST_F(EffectivePriceTest, ProductsTakeOnlyTheirOwnPartnerAndUnit) {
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
  // Product 300 has no product line of its own for partner 7, so it falls to partner 7's KG
  // commodity line.
  EXPECT_EQ(ChosenOf(result, Variant(300)), "1/2");
  EXPECT_EQ(ChosenOf(result, Variant(400)), "none");
  EXPECT_EQ(result->Count(), 2);
}

// Enough products for several queries: every product is priced from its
// own lines, the results come in input order, and no engine limit is hit.
TEST_F(EffectivePriceTest, ProductsLookupOfFifteenHundredProducts) {
  // Enough products to need several queries. The traced count is 1000 products that are not
  // multiples of 3, plus 50 multiples of 30, giving 1050 entries.
  constexpr int32_t kProducts = 1500;
  Header(1, 7);
  Header(2, 8);
  db::ConnectionPtr connection = Connect();
  // All rows are inserted in one transaction so the setup stays quick.
  connection->BeginTrans();
  for (int32_t p = 1; p <= kProducts; ++p) {
    // Every third product has a product line in header 2 (partner 8) only;
    // the rest a product line in header 1; commodity lines cover the rest.
    const int32_t header = p % 3 == 0 ? 2 : 1;
    connection->Execute(
        "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, PRODID, COMMCODE, UNIT, "
        "LINESTATUS, EFFECTIVEDATE, PRICE) VALUES (" +
        std::to_string(header) + ", " + std::to_string(p) + ", " + std::to_string(p) + ", 'C" +
        std::to_string(p % 10) + "', 'EA', 25, " + db::SqlDate(Day(1, 1)) + ", " +
        std::to_string(p) + ")");
  }
  // Partner 7's only commodity line, for C0. It answers the products that are multiples of both 3
  // and 10.
  connection->Execute(
      "INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, COMMCODE, UNIT, LINESTATUS, "
      "EFFECTIVEDATE, PRICE) VALUES (1, 99999, 'C0', 'EA', 25, " +
      db::SqlDate(Day(1, 1)) + ", 0.5)");
  connection->CommitTrans();

  auto details = Dictionary::Create();
  // Products are added in descending order, so input order differs from id order, and the check
  // below can tell the two apart.
  for (int32_t p = kProducts; p >= 1; --p) {
    details->Add(Variant(p), Details(7, "C" + std::to_string(p % 10)));
  }
  DictionaryPtr result = Products(details);
  int32_t expected_count = 0;
  int32_t previous = kProducts + 1;
  for (const Dictionary::Entry& entry : result->entries()) {
    EXPECT_LT(entry.key.ToLong(), previous);  // input order
    previous = entry.key.ToLong();
  }
  for (int32_t p = 1; p <= kProducts; ++p) {
    const Variant key(p);
    // These products have a product line in header 1. It outranks the C0 commodity line in the
    // same header, and its price equals p.
    if (p % 3 != 0) {
      ++expected_count;
      ASSERT_EQ(ChosenOf(result, key), "1/" + std::to_string(p));
      EXPECT_EQ(result->Item(key).AsArray().At(2).ToDouble(), p);
    } else if (p % 10 == 0) {
      ++expected_count;  // partner 7's commodity line of C0
      ASSERT_EQ(ChosenOf(result, key), "1/99999") << p;
    } else {
      // For example p = 3: its product line is partner 8's, and no partner 7 line exists for
      // commodity C3.
      ASSERT_EQ(ChosenOf(result, key), "none") << p;
    }
  }
  EXPECT_EQ(result->Count(), expected_count);
}

TEST_F(EffectivePriceTest, InterfaceOrder) {
  // The method list's order is part of the interface, so the test needs the component's own table
  // and not just a callable object.
  auto component = std::dynamic_pointer_cast<Component>(query_);
  ASSERT_TRUE(component);
  const std::vector<std::string>& names = component->Methods().names();
  // A name that is not listed gets the index names.size().
  auto at = [&](const char* name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  EXPECT_EQ(at("GetEffectivePrice"), at("getMultipleContractHeaderFields") + 1);
  EXPECT_GT(at("GetEffectivePriceforPdts"), at("GetContractHdrLineAttachments"));
  EXPECT_LT(at("GetEffectivePriceforPdts"), at("GetContractDeliverySchedule"));
  // The adjacency to IsQtyAmountWithinRange is checked only when that method is listed.
  if (at("IsQtyAmountWithinRange") < static_cast<long>(names.size())) {
    EXPECT_EQ(at("GetEffectivePriceforPdts"), at("IsQtyAmountWithinRange") + 1);
  }
}

}  // namespace
}  // namespace talvo
