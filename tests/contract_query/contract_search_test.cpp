// The contract search and listings of TalvoContract.Contract, on both
// engines: the search text handed to pages (run as it stands by the
// engine's own client), the same search run by SearchContractRows, the
// visibility rule, every criterion's range, and the supplier, draft and
// automatic-RFQ listings.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/components/component_host.h"
#include "foundation/data_access/sql_literals.h"
#include "foundation/data_access/backends/sqlite/sqlite_functions.h"
#include "foundation/errors/failure.h"
#include "foundation/values/dictionary.h"
#include "foundation/values/safe_array.h"
#include "tests/support/test_database.h"

namespace talvo::testing {
namespace {

using Row = std::pair<int32_t, int32_t>;  // (header, line)
using Rows = std::vector<Row>;

DateTime Day(int year, int month, int day, int hour = 0) {
  return DateTime::FromParts(year, month, day, hour);
}

DictionaryPtr Criteria(std::initializer_list<std::pair<const char*, Variant>> entries) {
  auto criteria = Dictionary::Create();
  for (const auto& [key, value] : entries) criteria->Add(Variant(key), value);
  return criteria;
}

Variant Names(std::initializer_list<Variant> names) {
  return Variant(SafeArray::FromList(VariantList(names)));
}

// Runs SQL text with the engine's own client library, past this system's
// data layer, as a page does; returns columns 4 and 5 of each row
// (B.CONTRACTHEADERID, B.CONTRACTLINEID) in the order delivered.
Rows RunNatively(const std::string& connection_text, const std::string& sql) {
  Rows rows;
  if (connection_text.rfind("sqlite:", 0) == 0) {
    sqlite3* raw = nullptr;
    const std::string path = connection_text.substr(7);
    if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path;
    }
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
    db::RegisterSqliteFunctions(db.get());
    sqlite3_stmt* raw_statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw_statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db.get()) << "\n" << sql;
      return rows;
    }
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw_statement,
                                                                         sqlite3_finalize);
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
      rows.emplace_back(sqlite3_column_int(statement.get(), 4),
                        sqlite3_column_int(statement.get(), 5));
    }
    return rows;
  }
  const std::string conninfo = connection_text.substr(connection_text.find(':') + 1);
  std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(conninfo.c_str()), PQfinish);
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()),
                                                       PQclear);
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
    ADD_FAILURE() << PQresultErrorMessage(result.get()) << "\n" << sql;
    return rows;
  }
  for (int i = 0; i < PQntuples(result.get()); ++i) {
    rows.emplace_back(std::stoi(PQgetvalue(result.get(), i, 4)),
                      std::stoi(PQgetvalue(result.get(), i, 5)));
  }
  return rows;
}

class ContractSearchTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Clock::Set(Day(2026, 12, 11, 10));
    query_ = GetComponent("TalvoContract.Contract");
  }
  void TearDown() override {
    Clock::Set(std::nullopt);
    DatabaseTest::TearDown();
  }

  int32_t AddHeader(const std::string& columns, const std::string& values) {
    Execute("INSERT INTO CONTRACTHEADER (" + columns + ") VALUES (" + values + ")");
    return QueryValue("SELECT MAX(CONTRACTHEADERID) FROM CONTRACTHEADER").ToLong();
  }
  void AddLine(int32_t header, int32_t line, const std::string& columns,
               const std::string& values) {
    Execute("INSERT INTO CONTRACTLINE (CONTRACTHEADERID, CONTRACTLINEID, " + columns +
            ") VALUES (" + std::to_string(header) + "," + std::to_string(line) + "," + values +
            ")");
  }
  static std::string Date(int year, int month, int day, int hour = 0) {
    return db::SqlDate(Day(year, month, day, hour));
  }

  // The search data: four contracts of two buyers.
  //   h1  jdoe    partner 7  category 10  Berlin  active  not open to all
  //   h2  asmith  partner 8  category 20  Paris   active  open to all
  //   h3  asmith  partner 7  category 30  Rome    draft   open to all
  //   h4  jdoe    partner 9  category 40  Oslo    draft   not open to all
  void AddSearchData() {
    const std::string columns =
        "BUYERID, BUSINESSPARTNERID, CATEGORYID, CONTRACTOFFICE, HEADERSTATUS, "
        "AUTHORISEALLBUYERS";
    h1_ = AddHeader(columns, "'jdoe', 7, 10, 'Berlin', 25, 0");
    h2_ = AddHeader(columns, "'asmith', 8, 20, 'Paris', 25, 1");
    h3_ = AddHeader(columns, "'asmith', 7, 30, 'Rome', 5, 1");
    h4_ = AddHeader(columns, "'jdoe', 9, 40, 'Oslo', 5, 0");
    const std::string line_columns =
        "PRODID, COMMCODE, ADMINOFFICE, EFFECTIVEDATE, EXPIRYDATE, LINESTATUS";
    AddLine(h1_, 1, line_columns,
            "1001, 'FAST', 'Berlin', " + Date(2026, 1, 1) + ", " + Date(2026, 6, 30) + ", 25");
    AddLine(h1_, 2, line_columns, "NULL, 'PIPE', NULL, " + Date(2026, 2, 1) + ", NULL, 25");
    AddLine(h2_, 1, line_columns,
            "1002, 'FAST', 'Paris', " + Date(2026, 3, 1) + ", " + Date(2026, 12, 31) + ", 25");
    AddLine(h3_, 1, line_columns,
            "1003, 'WIRE', 'Rome', " + Date(2026, 4, 1) + ", " + Date(2027, 3, 31) + ", 5");
    AddLine(h4_, 1, line_columns,
            "1004, 'BOLT', 'Oslo', " + Date(2026, 5, 1, 10) + ", " + Date(2026, 9, 30) + ", 5");
  }

  std::string SearchText(const DictionaryPtr& criteria) {
    return CallByName(query_, "SearchContracts", {Variant(criteria)}).ToString();
  }

  // The search run three ways, which must agree: the text handed to the
  // page run by the engine's own client, the same text run through this
  // system's connection, and SearchContractRows.
  Rows Search(const DictionaryPtr& criteria) {
    const std::string text = SearchText(criteria);
    const Rows native = RunNatively(database().connection_text(), text);
    Rows through_connection;
    db::ConnectionPtr connection = Connect();
    for (db::RecordsetPtr rows = connection->Open(text); !rows->IsEOF(); rows->MoveNext()) {
      through_connection.emplace_back(rows->Field("CONTRACTHEADERID").ToLong(),
                                      rows->Field("CONTRACTLINEID").ToLong());
    }
    EXPECT_EQ(through_connection, native) << text;
    EXPECT_EQ(RowsMethod(criteria, Variant(int32_t{1000})), native) << text;
    return native;
  }

  Rows RowsMethod(const DictionaryPtr& criteria, const Variant& page_size,
                  const Variant& page = Variant::Missing(), bool* more = nullptr) {
    DictionaryPtr result =
        CallByName(query_, "SearchContractRows", {Variant(criteria), page_size, page})
            .AsDictionary();
    if (more) *more = result->Item(Variant("MORE")).ToBool();
    Rows rows;
    for (const Variant& row : result->Item(Variant("ROWS")).AsArray().elements()) {
      rows.emplace_back(row.AsDictionary()->Item(Variant("CONTRACTHEADERID")).ToLong(),
                        row.AsDictionary()->Item(Variant("CONTRACTLINEID")).ToLong());
    }
    return rows;
  }

  static std::set<Row> AsSet(const Rows& rows) { return {rows.begin(), rows.end()}; }

  ObjectPtr query_;
  int32_t h1_ = 0, h2_ = 0, h3_ = 0, h4_ = 0;
};

// Every status from draft to terminated: a criterion that admits every line.
std::pair<const char*, Variant> kFromStatus{"FROMSTATUS", Variant(int32_t{0})};
std::pair<const char*, Variant> kToStatus{"TOSTATUS", Variant(int32_t{99})};

TEST_F(ContractSearchTest, WithoutCriteriaNothingIsSelected) {
  AddSearchData();
  for (const DictionaryPtr& criteria :
       {Criteria({}), Criteria({{"CURRENTUSER", Variant("jdoe")}}),
        // Halves of pairs that need both keys, and zero upper bounds.
        Criteria({{"TOADMINOFF", Variant("Z")},
                  {"TOCOMMCODE", Variant("Z")},
                  {"TOCATGID", Variant(int32_t{99})},
                  {"TOBPID", Variant(int32_t{0})},
                  {"TOSTATUS", Variant(int32_t{0})},
                  {"TOPRODID", Variant(int32_t{0})},
                  {"FROMEFFDT", Variant(Day(2026, 1, 1))},
                  {"CURRENTUSER", Variant("jdoe")}})}) {
    const std::string text = SearchText(criteria);
    EXPECT_EQ(text.substr(text.size() - 8), " AND 0=1");
    EXPECT_EQ(text.find("ORDER BY"), std::string::npos);
    EXPECT_TRUE(Search(criteria).empty());
  }
}

TEST_F(ContractSearchTest, TextOfABuyerRange) {
  const std::string text = SearchText(Criteria({{"FROMBUYER", Variant("B1")},
                                                {"TOBUYER", Variant("B9")},
                                                {"CURRENTUSER", Variant("jdoe")}}));
  const std::string expected =
      "SELECT A.BUSINESSPARTNERID, A.BUYERID, A.HEADERSTATUS, A.AUTHORISEALLBUYERS, "
      "B.CONTRACTHEADERID, B.CONTRACTLINEID, B.COMMCODE, B.PRODID, B.PRODPARTNO, "
      "B.EFFECTIVEDATE, B.EXPIRYDATE, B.LINESTATUS FROM CONTRACTHEADER A, CONTRACTLINE B WHERE "
      "B.CONTRACTHEADERID = A.CONTRACTHEADERID AND (A.BUYERID BETWEEN 'B1' AND 'B9') AND "
      "(A.BUYERID = 'jdoe' OR (A.AUTHORISEALLBUYERS = 1 AND  A.HEADERSTATUS = 25)) ORDER BY "
      "A.BUSINESSPARTNERID,A.BUYERID,A.HEADERSTATUS, B.CONTRACTHEADERID,B.CONTRACTLINEID, "
      "B.COMMCODE, B.PRODID, B.EFFECTIVEDATE, B.EXPIRYDATE, B.LINESTATUS ";
  if (engine() == db::Engine::SQLite) {
    EXPECT_EQ(text, expected);
  } else {
    // PostgreSQL sorts NULL above every value unless told otherwise; the
    // text says where, so both engines list the rows in one order.
    EXPECT_EQ(text.substr(0, text.find(" ORDER BY")),
              expected.substr(0, expected.find(" ORDER BY")));
    EXPECT_NE(text.find("B.COMMCODE NULLS FIRST"), std::string::npos);
  }
}

TEST_F(ContractSearchTest, VisibilityForBuyerManagerAndSupplierSide) {
  AddSearchData();
  struct Case {
    const char* who;
    DictionaryPtr criteria;
    std::set<Row> expected;
  };
  const std::vector<Case> cases{
      // The buyer: every contract of their own, whatever its status, and
      // the active ones open to all buyers.
      {"buyer",
       Criteria({kFromStatus, kToStatus, {"CURRENTUSER", Variant("jdoe")}}),
       {{h1_, 1}, {h1_, 2}, {h2_, 1}, {h4_, 1}}},
      {"buyer in capitals",
       Criteria({kFromStatus, kToStatus, {"CURRENTUSER", Variant("JDOE")}}),
       {{h1_, 1}, {h1_, 2}, {h2_, 1}, {h4_, 1}}},
      // A manager buying nothing themselves sees the open active ones only;
      // asmith's draft stays asmith's even though it is open to all.
      {"manager", Criteria({kFromStatus, kToStatus, {"CURRENTUSER", Variant("boss")}}), {{h2_, 1}}},
      // A supplier-side user searches within their own partner: open
      // active contracts of that partner only.
      {"supplier side",
       Criteria({kFromStatus,
                 kToStatus,
                 {"FROMBPID", Variant(int32_t{8})},
                 {"TOBPID", Variant(int32_t{8})},
                 {"CURRENTUSER", Variant("acme-user")}}),
       {{h2_, 1}}},
      {"supplier side of another partner",
       Criteria({{"FROMBPID", Variant(int32_t{7})},
                 {"TOBPID", Variant(int32_t{7})},
                 {"CURRENTUSER", Variant("acme-user")}}),
       {}},
      {"no user", Criteria({kFromStatus, kToStatus}), {{h2_, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(AsSet(Search(c.criteria)), c.expected) << c.who;
}

TEST_F(ContractSearchTest, EachCriterionAndItsRange) {
  AddSearchData();
  const Variant user("jdoe");  // sees h1, h2 and h4
  struct Case {
    const char* what;
    DictionaryPtr criteria;
    std::set<Row> expected;
  };
  const std::vector<Case> cases{
      {"contract office",
       Criteria({{"FROMCONTOFF", Variant("A")}, {"TOCONTOFF", Variant("Oslo")}}),
       {{h1_, 1}, {h1_, 2}, {h4_, 1}}},
      {"contract office in another case",
       Criteria({{"FROMCONTOFF", Variant("berlin")}, {"TOCONTOFF", Variant("BERLIN")}}),
       {{h1_, 1}, {h1_, 2}}},
      {"administrating office",
       Criteria({{"FROMADMINOFF", Variant("A")}, {"TOADMINOFF", Variant("Bz")}}),
       {{h1_, 1}}},
      {"administrating office given as upper bound only",
       Criteria({kFromStatus, kToStatus, {"TOADMINOFF", Variant("Bz")}}),
       {{h1_, 1}, {h1_, 2}, {h2_, 1}, {h4_, 1}}},
      {"buyer", Criteria({{"FROMBUYER", Variant("a")}, {"TOBUYER", Variant("b")}}), {{h2_, 1}}},
      {"partner",
       Criteria({{"FROMBPID", Variant(int32_t{7})}, {"TOBPID", Variant(int32_t{8})}}),
       {{h1_, 1}, {h1_, 2}, {h2_, 1}}},
      {"commodity in another case",
       Criteria({{"FROMCOMMCODE", Variant("fast")}, {"TOCOMMCODE", Variant("fast")}}),
       {{h1_, 1}, {h2_, 1}}},
      {"category",
       Criteria({{"FROMCATGID", Variant(int32_t{10})}, {"TOCATGID", Variant(int32_t{20})}}),
       {{h1_, 1}, {h1_, 2}, {h2_, 1}}},
      {"category given as text",
       Criteria({{"FROMCATGID", Variant("40")}, {"TOCATGID", Variant("40")}}),
       {{h4_, 1}}},
      {"product",
       Criteria({{"FROMPRODID", Variant(int32_t{1002})}, {"TOPRODID", Variant(int32_t{1004})}}),
       {{h2_, 1}, {h4_, 1}}},
      // Dates compare as dates; 1 May at 10:00 lies after 1 May.
      {"effective date",
       Criteria({{"FROMEFFDT", Variant("2026-02-01")}, {"TOEFFDT", Variant(Day(2026, 5, 1))}}),
       {{h1_, 2}, {h2_, 1}}},
      {"effective date without an upper bound: no condition",
       Criteria({kFromStatus, kToStatus, {"FROMEFFDT", Variant(Day(2026, 12, 1))}}),
       {{h1_, 1}, {h1_, 2}, {h2_, 1}, {h4_, 1}}},
      {"expiry date",
       Criteria({{"FROMEXPDT", Variant(Day(2026, 6, 30))}, {"TOEXPDT", Variant("2026-09-30")}}),
       {{h1_, 1}, {h4_, 1}}},
      // "Expiring after": open-ended lines count as expiring after any date.
      {"expiry date without an upper bound",
       Criteria({{"FROMEXPDT", Variant(Day(2026, 7, 1))}, {"TOEXPDT", Variant("  ")}}),
       {{h1_, 2}, {h2_, 1}, {h4_, 1}}},
      {"line status",
       Criteria({{"FROMSTATUS", Variant(int32_t{5})}, {"TOSTATUS", Variant(int32_t{5})}}),
       {{h4_, 1}}},
      {"two ranges together",
       Criteria({{"FROMBPID", Variant(int32_t{7})},
                 {"TOBPID", Variant(int32_t{9})},
                 {"FROMCOMMCODE", Variant("A")},
                 {"TOCOMMCODE", Variant("G")}}),
       {{h1_, 1}, {h2_, 1}, {h4_, 1}}},
  };
  for (const Case& c : cases) {
    c.criteria->Add(Variant("CURRENTUSER"), user);
    EXPECT_EQ(AsSet(Search(c.criteria)), c.expected) << c.what;
  }
}

TEST_F(ContractSearchTest, CriteriaNeverBecomeSql) {
  AddSearchData();
  // A quote in a text criterion stays inside its literal.
  EXPECT_TRUE(Search(Criteria({{"FROMBUYER", Variant("a' OR '1'='1")},
                               {"TOBUYER", Variant("a' OR '1'='1")},
                               {"CURRENTUSER", Variant("x' OR '1'='1")}}))
                  .empty());
  // Numbers and dates must be numbers and dates.
  for (const DictionaryPtr& criteria :
       {Criteria({{"FROMBPID", Variant("7 OR 1=1")}, {"TOBPID", Variant(int32_t{9})}}),
        Criteria({{"FROMBPID", Variant(int32_t{7})}, {"TOBPID", Variant("9) OR (1=1")}}),
        Criteria({{"FROMEXPDT", Variant("2026-01-01') OR ('1'='1")}}),
        Criteria({{"TOBUYER", Variant::Null()}})}) {
    EXPECT_THROW(SearchText(criteria), Failure);
  }
}

TEST_F(ContractSearchTest, RowsComeInPagesInTheSearchOrder) {
  AddSearchData();
  const DictionaryPtr criteria =
      Criteria({kFromStatus, kToStatus, {"CURRENTUSER", Variant("jdoe")}});
  // Partner, buyer, status, contract, line.
  const Rows all = Search(criteria);
  EXPECT_EQ(all, (Rows{{h1_, 1}, {h1_, 2}, {h2_, 1}, {h4_, 1}}));
  bool more = false;
  EXPECT_EQ(RowsMethod(criteria, Variant(int32_t{3}), Variant(int32_t{1}), &more),
            (Rows{all[0], all[1], all[2]}));
  EXPECT_TRUE(more);
  EXPECT_EQ(RowsMethod(criteria, Variant(int32_t{3}), Variant(int32_t{2}), &more), Rows{all[3]});
  EXPECT_FALSE(more);
  EXPECT_EQ(RowsMethod(criteria, Variant(int32_t{4}), Variant::Missing(), &more), all);
  EXPECT_FALSE(more);
  // The default page holds them all; a page size beyond the bounds is refused.
  EXPECT_EQ(RowsMethod(criteria, Variant::Missing()), all);
  for (int32_t size : {0, -1, 1001}) {
    EXPECT_THROW(RowsMethod(criteria, Variant(size)), Failure) << size;
  }
  // Row values keep their kinds; NULL stays NULL.
  DictionaryPtr result =
      CallByName(query_, "SearchContractRows", {Variant(criteria)}).AsDictionary();
  DictionaryPtr row = result->Item(Variant("ROWS")).AsArray().At(1).AsDictionary();
  EXPECT_TRUE(row->Item(Variant("PRODID")).IsNull());
  EXPECT_EQ(row->Item(Variant("EFFECTIVEDATE")).ToDate(), Day(2026, 2, 1));
  EXPECT_EQ(row->Item(Variant("BUYERID")).ToString(), "jdoe");
}

TEST_F(ContractSearchTest, ActiveLineFieldsOfAProductBySupplier) {
  const std::string columns = "BUSINESSPARTNERID, CURRENCYCODE, HEADERSTATUS";
  const int32_t late = AddHeader(columns, "9, 'USD', 25");
  const int32_t early = AddHeader(columns, "3, 'EUR', 25");
  AddLine(late, 1, "PRODID, QUANTITY, LINESTATUS", "1001, 10, 25");
  AddLine(early, 1, "PRODID, QUANTITY, LINESTATUS", "1001, NULL, 25");
  AddLine(early, 2, "PRODID, QUANTITY, LINESTATUS", "1001, 30, 5");   // not active
  AddLine(early, 3, "PRODID, QUANTITY, LINESTATUS", "1002, 40, 25");  // another product
  const Variant table = CallByName(
      query_, "GetActiveContractFieldsperSupplier",
      {Variant(int32_t{1001}),
       Names({Variant("QUANTITY"), Variant("currencycode"), Variant("CONTRACTLINEID")})});
  const SafeArray& rows = table.AsArray();
  ASSERT_EQ(rows.UBound(1), 1);  // rows first
  ASSERT_EQ(rows.UBound(2), 2);
  EXPECT_TRUE(rows.At(0, 0).IsEmpty());  // NULL quantity of partner 3's line
  EXPECT_EQ(rows.At(0, 1).ToString(), "EUR");
  EXPECT_DOUBLE_EQ(rows.At(1, 0).ToDouble(), 10);
  EXPECT_EQ(rows.At(1, 1).ToString(), "USD");
  EXPECT_EQ(rows.At(1, 2).ToLong(), 1);

  EXPECT_TRUE(CallByName(query_, "GetActiveContractFieldsperSupplier",
                         {Variant(int32_t{1003}), Names({Variant("QUANTITY")})})
                  .IsEmpty());
  // Names that are no column of the table they would be read from, or no
  // name at all, are refused before any SQL is sent.
  for (const Variant& names :
       {Names({Variant("NOSUCHCOLUMN")}), Names({Variant("TITLE")}),
        Names({Variant("QUANTITY FROM CONTRACTLINE; DROP TABLE CONTRACTLINE --")}),
        Names({Variant("")}), Names({})}) {
    EXPECT_THROW(
        CallByName(query_, "GetActiveContractFieldsperSupplier", {Variant(int32_t{1001}), names}),
        Failure);
  }
  EXPECT_EQ(CountRows("CONTRACTLINE"), 4);
}

TEST_F(ContractSearchTest, DraftContractsOfABuyerWithAPartnerInACategory) {
  const std::string columns =
      "TITLE, BUSINESSPARTNERID, CATEGORYID, HEADERSTATUS, BUYERID, EFFECTIVEDATE";
  const int32_t draft = AddHeader(columns, "'Bolts', 7, 10, 5, 'jdoe', " + Date(2026, 1, 1));
  AddHeader(columns, "'Active', 7, 10, 25, 'jdoe', " + Date(2026, 1, 1));
  AddHeader(columns, "'Other buyer', 7, 10, 5, 'asmith', " + Date(2026, 1, 1));
  AddHeader(columns, "'Other category', 7, 11, 5, 'jdoe', " + Date(2026, 1, 1));
  auto list = [&](int32_t partner, int32_t category, const char* buyer) {
    return CallByName(query_, "GetAllContractsPerBPAndCatgCode",
                      {Variant(partner), Variant(category), Variant(buyer)});
  };
  const Variant table = list(7, 10, "JDoe");
  const SafeArray& rows = table.AsArray();
  ASSERT_EQ(rows.UBound(1), 0);
  ASSERT_EQ(rows.UBound(2), 3);
  EXPECT_EQ(rows.At(0, 0).ToLong(), draft);
  EXPECT_EQ(rows.At(0, 1).ToString(), "Bolts");
  EXPECT_EQ(rows.At(0, 2).ToDate(), Day(2026, 1, 1));
  EXPECT_TRUE(rows.At(0, 3).IsNull());  // kept as stored
  EXPECT_TRUE(list(0, 10, "jdoe").IsEmpty());
  EXPECT_TRUE(list(7, -1, "jdoe").IsEmpty());
  EXPECT_TRUE(list(8, 10, "jdoe").IsEmpty());
}

class RfqCandidatesTest : public ContractSearchTest {
 protected:
  // An active header of category `category` expiring on `expiry` (NULL
  // text for none).
  int32_t Header(int32_t category, const std::string& expiry, const char* currency = "'EUR'") {
    return AddHeader(
        "CATEGORYID, BUSINESSPARTNERID, CURRENCYCODE, HEADERSTATUS, EXPIRYDATE, SHIPTOADDR, "
        "PAYMENTTERMCODE",
        std::to_string(category) + ", 7, " + currency + ", 25, " + expiry + ", 70, 'NET30'");
  }
  void Line(int32_t header, int32_t line, const std::string& expiry, int rfq = 0, int status = 25) {
    AddLine(header, line, "PRODID, QUANTITY, UNIT, PRICE, EXPIRYDATE, RFQGENERATED, LINESTATUS",
            std::to_string(1000 + line) + ", 100, 'EA', 2.5, " + expiry + ", " +
                std::to_string(rfq) + ", " + std::to_string(status));
  }
  DictionaryPtr Candidates(const Variant& categories, int32_t days = 30) {
    return CallByName(query_, "GetContractsForAutomaticRFQGeneration", {categories, Variant(days)})
        .AsDictionary();
  }
};

TEST_F(RfqCandidatesTest, LinesAroundTheExpiryLimit) {
  // Today is 11 December 2026; 30 days on is 10 January 2027.
  const int32_t a = Header(10, "NULL");
  Line(a, 1, Date(2027, 1, 10));         // today + n: in
  Line(a, 2, Date(2026, 12, 10));        // expired yesterday: in
  Line(a, 3, Date(2027, 1, 11));         // today + n + 1: out
  Line(a, 4, Date(2027, 1, 10, 12));     // later on the last day: out
  Line(a, 5, "NULL");                    // no expiry under a header without one: out
  Line(a, 6, Date(2026, 12, 20), 1);     // RFQ already generated: out
  Line(a, 7, Date(2026, 12, 20), 0, 5);  // not active: out
  const int32_t soon = Header(20, Date(2026, 12, 20));
  Line(soon, 1, "NULL");            // follows its header, which expires soon: in
  Line(soon, 2, Date(2027, 2, 1));  // its own expiry counts: out
  const int32_t other = Header(30, Date(2026, 12, 20));
  Line(other, 1, "NULL");  // a category not asked for: out

  DictionaryPtr found = Candidates(Names({Variant(int32_t{10}), Variant("20")}));
  ASSERT_EQ(found->Count(), 2);
  const std::string key_a = std::to_string(a) + "|10|7|EUR|70|NET30||||||";
  const std::string key_soon = std::to_string(soon) + "|20|7|EUR|70|NET30||||||";
  EXPECT_EQ(found->Keys().At(0).ToString(), key_a);
  EXPECT_EQ(found->Keys().At(1).ToString(), key_soon);
  EXPECT_EQ(found->Item(Variant(key_a)).ToString(), "1001|100|EA|2.5|0|1#NRD#1002|100|EA|2.5|0|2");
  EXPECT_EQ(found->Item(Variant(key_soon)).ToString(), "1001|100|EA|2.5|0|1");

  EXPECT_EQ(Candidates(Names({Variant(int32_t{99})}))->Count(), 0);
}

TEST_F(RfqCandidatesTest, CategoriesMustBeWholeNumbers) {
  const int32_t a = Header(10, Date(2026, 12, 12));
  Line(a, 1, "NULL");
  EXPECT_EQ(Candidates(Names({Variant("10")}))->Count(), 1);
  for (const Variant& categories :
       {Names({}), Names({Variant("10) OR (1=1")}), Names({Variant(2.5)}),
        Names({Variant(4294967306.0)}), Variant("10")}) {
    EXPECT_THROW(Candidates(categories), Failure);
  }
  // No category at all is refused in words, not sent as "IN ()".
  try {
    Candidates(Names({}));
  } catch (const Failure& failure) {
    EXPECT_NE(failure.description().find("no category given"), std::string::npos);
  }
}

TEST_F(RfqCandidatesTest, AMissingRequiredFieldFailsTheListing) {
  const int32_t a = Header(10, Date(2026, 12, 12), "NULL");
  Line(a, 1, "NULL");
  EXPECT_THROW(Candidates(Names({Variant(int32_t{10})})), Failure);
}

}  // namespace
}  // namespace talvo::testing
